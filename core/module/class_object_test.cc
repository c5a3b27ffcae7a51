/*
 * Tests the class-object cache and AddonModule with a small IThing/CThing class and three entries.
 * One entry makes a CThing, one's create fails with E_UNEXPECTED, and one throws bad_alloc. The
 * fixture's module counts live objects relative to the count when the fixture was built, so
 * objects left by other tests do not make CanUnloadNow answer S_FALSE. The tests cover failed
 * lookups, per-class caching and object identity, every CreateInstance outcome, the unload rule
 * with objects and server locks, and AddonModule's termination order.
 */
#include "core/module/class_object.h"

#include <gtest/gtest.h>

#include <new>

#include "base/com/com_object.h"

namespace corvane {
namespace {

class IThing : public IUnknown {
 public:
  static constexpr IID kIid = MakeGuid("0B7D3E5A-1C2F-4A6B-9D8E-7F6A5B4C3D2E");
  using Base = IUnknown;
  virtual int Value() = 0;

 protected:
  ~IThing() = default;
};

class CThing : public ComClass<CThing, IThing> {
 public:
  int Value() override { return 42; }
};

constexpr CLSID kThingClsid = MakeGuid("1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
constexpr CLSID kBrokenClsid = MakeGuid("2A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
constexpr CLSID kThrowingClsid =
    MakeGuid("3A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
constexpr CLSID kUnknownClsid =
    MakeGuid("9A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");

class ClassObjectTest : public ::testing::Test {
 protected:
  // Member order matters here. base_ is set before module_'s lambda can read it, and module_ and
  // classes_ exist before cache_ takes references to both.
  ClassObjectTest()
      : base_(LiveObjectCount()),
        module_([this] { return LiveObjectCount() - base_; }),
        classes_{
            {kThingClsid, u"Thing", "",
             [](ComPtr<IUnknown>* out) {
               *out = ComPtr<IUnknown>(MakeComObject<CThing>()->GetUnknown());
               return S_OK;
             }},
            {kBrokenClsid, u"Broken", "",
             [](ComPtr<IUnknown>*) { return E_UNEXPECTED; }},
            {kThrowingClsid, u"Throwing", "",
             [](ComPtr<IUnknown>*) -> HRESULT { throw std::bad_alloc(); }},
        },
        cache_(module_, classes_) {}

  // A failed lookup is recorded by EXPECT_EQ, and the test goes on with a null factory.
  ComPtr<IClassFactory> Factory(const CLSID& clsid) {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(cache_.GetClassObject(clsid, IClassFactory::kIid,
                                    factory.ReleaseAndGetAddressOf()),
              S_OK);
    return factory;
  }

  int64_t base_;
  AddonModule module_;
  std::vector<ClassEntry> classes_;
  ClassObjectCache cache_;
};

TEST_F(ClassObjectTest, UnknownClassIsNotAvailable) {
  // out starts non-null to show that GetClassObject clears it even when the class is unknown.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(cache_.GetClassObject(kUnknownClsid, IClassFactory::kIid, &out),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(cache_.GetClassObject(kThingClsid, IClassFactory::kIid, nullptr),
            E_POINTER);
}

TEST_F(ClassObjectTest, ClassObjectIsCachedPerClass) {
  ComPtr<IClassFactory> first = Factory(kThingClsid);
  ComPtr<IClassFactory> again = Factory(kThingClsid);
  ComPtr<IClassFactory> other = Factory(kBrokenClsid);
  // The second lookup of one CLSID returns the cached object; another CLSID gets its own class
  // object.
  EXPECT_EQ(first.get(), again.get());
  EXPECT_NE(first.get(), other.get());
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(cache_.GetClassObject(kThingClsid, IUnknown::kIid,
                                  unknown.ReleaseAndGetAddressOf()),
            S_OK);
  // Asking for IUnknown gives the same object as the IClassFactory pointer.
  EXPECT_TRUE(IsSameObject(unknown.get(), first.get()));
  void* nothing = nullptr;
  // A class object answers only IUnknown and IClassFactory, so IThing fails even for the class
  // that makes IThings.
  EXPECT_EQ(cache_.GetClassObject(kThingClsid, IThing::kIid, &nothing),
            E_NOINTERFACE);
}

TEST_F(ClassObjectTest, CreateInstanceAnswersEveryWay) {
  ComPtr<IClassFactory> factory = Factory(kThingClsid);
  ComPtr<IThing> thing;
  ASSERT_EQ(factory->CreateInstance(nullptr, IThing::kIid,
                                    thing.ReleaseAndGetAddressOf()),
            S_OK);
  EXPECT_EQ(thing->Value(), 42);

  ComPtr<IThing> outer_thing;
  // A non-null outer is refused with CLASS_E_NOAGGREGATION, and the out pointer stays empty.
  EXPECT_EQ(factory->CreateInstance(thing.get(), IUnknown::kIid,
                                    outer_thing.ReleaseAndGetAddressOf()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(outer_thing);
  EXPECT_EQ(factory->CreateInstance(nullptr, IThing::kIid, nullptr), E_POINTER);
  void* none = nullptr;
  // The new CThing does not answer IClassFactory, so the query fails and the object goes away with
  // the local reference.
  EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIid, &none),
            E_NOINTERFACE);

  // The entry's own error is passed on unchanged.
  EXPECT_EQ(
      Factory(kBrokenClsid)->CreateInstance(nullptr, IUnknown::kIid, &none),
      E_UNEXPECTED);
  // The entry's thrown bad_alloc comes back as E_OUTOFMEMORY.
  EXPECT_EQ(
      Factory(kThrowingClsid)->CreateInstance(nullptr, IUnknown::kIid, &none),
      E_OUTOFMEMORY);
}

TEST_F(ClassObjectTest, UnloadWaitsForObjectsAndServerLocks) {
  ComPtr<IClassFactory> factory = Factory(kThingClsid);
  // A cached class object alone does not hold the library.
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
  ComPtr<IThing> thing;
  ASSERT_EQ(factory->CreateInstance(nullptr, IThing::kIid,
                                    thing.ReleaseAndGetAddressOf()),
            S_OK);
  // The CThing raises the live count above base_, so unloading waits.
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  thing.reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);

  EXPECT_EQ(factory->LockServer(true), S_OK);
  EXPECT_EQ(module_.lock_count(), 1);
  // With no objects alive, the single server lock alone keeps the answer at S_FALSE.
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  EXPECT_EQ(factory->LockServer(false), S_OK);
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
}

TEST(AddonModuleTest, TermRunsCallbacksLastFirstOnceThenTables) {
  std::vector<std::string> order;
  {
    // Live objects are always zero here, so only Term and Global are exercised.
    AddonModule module([] { return int64_t{0}; });
    struct Table {
      explicit Table(std::vector<std::string>* o) : order(o) {}
      ~Table() { order->push_back("table"); }
      std::vector<std::string>* order;
    };
    int made = 0;
    auto make = [&] {
      ++made;
      return std::make_unique<Table>(&order);
    };
    Table* first = module.Global<Table>(make);
    // The second call finds the table by its type and does not call make again, so made stays 1.
    EXPECT_EQ(module.Global<Table>(make), first);
    EXPECT_EQ(made, 1);
    // An empty unique_ptr from make gives null and stores nothing for int.
    EXPECT_EQ(module.Global<int>([] { return std::unique_ptr<int>(); }),
              nullptr);
    module.AddTermCallback([&] { order.push_back("first"); });
    module.AddTermCallback([&] { order.push_back("second"); });
    module.Term();
    // Added after Term, so it is ignored. The destructor's Term then returns at once, so "late"
    // never runs and the table is destroyed only once.
    module.AddTermCallback([&] { order.push_back("late"); });
  }
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "table"}));
}

}  // namespace
}  // namespace corvane
