/*
 * Tests WindowRegistry using recording add-on objects. It covers reference counts around register,
 * replace and unregister, and the refusal of zero windows and null objects. It also checks that
 * the last reference is released outside the lock, that concurrent use from several threads works,
 * and that the process registry is a single object.
 */
#include "signin/window_registry.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "signin/floating_panel_test_support.h"

namespace corvane {
namespace {

using panel_test::ExecRecordingAddon;

// The number of references an object has (AddRef and Release answer it).
uint32_t References(IUnknown* object) {
  // AddRef raises the count by one and Release returns the count after lowering it. Together the
  // pair answers the count held before the call and leaves it unchanged.
  object->AddRef();
  return object->Release();
}

TEST(WindowRegistryTest, RegisterLookupUnregisterHoldOneReference) {
  WindowRegistry registry;
  auto addon = MakeComObject<ExecRecordingAddon>();
  EXPECT_EQ(References(addon.get()), 1u);

  // The ComPtr made here adds one reference, so the count goes from 1 to 2.
  registry.Register(0x2001, ComPtr<IVeyLumenoBho>(addon.get()));
  EXPECT_EQ(References(addon.get()), 2u);
  EXPECT_TRUE(IsSameObject(registry.Lookup(0x2001).get(), addon.get()));
  EXPECT_FALSE(registry.Lookup(0x2002));

  EXPECT_TRUE(registry.Unregister(0x2001));
  EXPECT_EQ(References(addon.get()), 1u);
  EXPECT_FALSE(registry.Lookup(0x2001));
  EXPECT_FALSE(registry.Unregister(0x2001));
}

TEST(WindowRegistryTest, SameWindowOverwritesAndReleasesTheOldEntry) {
  WindowRegistry registry;
  auto first = MakeComObject<ExecRecordingAddon>();
  auto second = MakeComObject<ExecRecordingAddon>();
  registry.Register(0x2001, ComPtr<IVeyLumenoBho>(first.get()));
  registry.Register(0x2001, ComPtr<IVeyLumenoBho>(second.get()));
  EXPECT_EQ(registry.size(), 1u);
  // Once the second Register returns, the replaced object is back to its own single reference.
  EXPECT_EQ(References(first.get()), 1u);
  EXPECT_TRUE(IsSameObject(registry.Lookup(0x2001).get(), second.get()));

  // The replaced object leaving does not remove its successor.
  EXPECT_FALSE(registry.Unregister(0x2001, first.get()));
  EXPECT_TRUE(registry.Lookup(0x2001));
  EXPECT_TRUE(registry.Unregister(0x2001, second.get()));
  EXPECT_EQ(registry.size(), 0u);
}

TEST(WindowRegistryTest, NoWindowOrNoObjectStoresNothing) {
  WindowRegistry registry;
  registry.Register(
      0, ComPtr<IVeyLumenoBho>(MakeComObject<ExecRecordingAddon>().get()));
  registry.Register(0x2001, nullptr);
  EXPECT_EQ(registry.size(), 0u);
}

// An add-on object that uses the registry while it is destroyed.
class ReentrantAddon : public ExecRecordingAddon {
 public:
  explicit ReentrantAddon(WindowRegistry* registry) : registry_(registry) {}
  ~ReentrantAddon() override {
    registry_->Unregister(0x3000);
    seen_size = registry_->size();
  }
  // This starts at 99 so that a destructor that never ran cannot pass the check for 0.
  static inline size_t seen_size = 99;

 private:
  WindowRegistry* registry_;
};

TEST(WindowRegistryTest, LastReferenceReleasedOutsideTheLock) {
  WindowRegistry registry;
  {
    // The local reference goes at the end of this block, which leaves the registry's entry as the
    // only reference.
    ComPtr<ReentrantAddon> addon(new ReentrantAddon(&registry));
    registry.Register(0x2001, ComPtr<IVeyLumenoBho>(addon.get()));
  }
  // Dropping the entry destroys the object, which calls the registry.
  EXPECT_TRUE(registry.Unregister(0x2001));
  // The destructor ran inside Unregister and called into the registry twice. That could only take
  // the lock because the reference was released after Unregister let go of it, and by then the map
  // was already empty.
  EXPECT_EQ(ReentrantAddon::seen_size, 0u);
}

TEST(WindowRegistryTest, TabsOnManyThreads) {
  WindowRegistry registry;
  constexpr int kThreads = 8;
  constexpr int kRounds = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&registry, t] {
      auto addon = MakeComObject<ExecRecordingAddon>();
      const WindowId window = 0x1000 + static_cast<WindowId>(t);
      // Each thread uses its own window, so its Lookup must find its own object. A mismatch aborts
      // the process, since this check runs off the test thread. The lookup of the next thread's
      // window adds contention on the lock.
      for (int i = 0; i < kRounds; ++i) {
        registry.Register(window, ComPtr<IVeyLumenoBho>(addon.get()));
        ComPtr<IVeyLumenoBho> found = registry.Lookup(window);
        if (!IsSameObject(found.get(), addon.get())) std::abort();
        found = nullptr;
        registry.Unregister(window, addon.get());
        registry.Lookup(0x1000 + static_cast<WindowId>((t + 1) % kThreads));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each round ends with the thread unregistering its own entry, so the map must be empty after
  // all threads join.
  EXPECT_EQ(registry.size(), 0u);
}

TEST(WindowRegistryTest, ProcessRegistryIsOneObject) {
  EXPECT_EQ(&ProcessWindowRegistry(), &ProcessWindowRegistry());
}

}  // namespace
}  // namespace corvane
