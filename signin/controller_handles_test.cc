/*
 * Checks that handles lead back to their controllers, differ from addresses, find nothing for
 * zero, negative, extreme or unissued numbers, and stay dead after revocation.
 */
#include "signin/controller_handles.h"

#include <cstdint>

#include "gtest/gtest.h"
#include "signin/login_field_controller.h"
#include "signin/site_table.h"

namespace corvane {
namespace {

// Controllers are built over a SiteTable; it is declared first so it outlives both.
class ControllerHandlesTest : public ::testing::Test {
 protected:
  SiteTable table_;
  LoginFieldController first_{table_};
  LoginFieldController second_{table_};
  ControllerHandles handles_;
};

TEST_F(ControllerHandlesTest, IssuedHandleFindsItsControllerAndIsNoAddress) {
  ControllerHandle a = handles_.Issue(&first_);
  ControllerHandle b = handles_.Issue(&second_);
  EXPECT_NE(a, kNoController);
  EXPECT_NE(a, b);
  EXPECT_EQ(handles_.Issue(&first_), a);
  EXPECT_EQ(handles_.Find(a), &first_);
  EXPECT_EQ(handles_.Find(b), &second_);
  // The number is not the address, and offering the address as a handle finds nothing.
  EXPECT_NE(a, reinterpret_cast<intptr_t>(&first_));
  EXPECT_EQ(handles_.Find(reinterpret_cast<intptr_t>(&first_)), nullptr);
}

TEST_F(ControllerHandlesTest, ZeroNullAndUnknownFindNothing) {
  EXPECT_EQ(handles_.Issue(nullptr), kNoController);
  handles_.Issue(&first_);
  // Only handle 1 has been issued, so 2 is unknown as well.
  for (ControllerHandle h :
       {intptr_t{0}, intptr_t{-1}, intptr_t{2}, INTPTR_MAX, INTPTR_MIN}) {
    EXPECT_EQ(handles_.Find(h), nullptr) << h;
  }
}

TEST_F(ControllerHandlesTest, RevokedHandleStaysStaleAfterReissue) {
  ControllerHandle old_handle = handles_.Issue(&first_);
  handles_.Revoke(&first_);
  handles_.Revoke(&first_);  // twice: harmless
  EXPECT_EQ(handles_.Find(old_handle), nullptr);
  EXPECT_EQ(handles_.size(), 0u);

  // A controller at the same place (or the same one again) gets a new
  // number; the old number never comes back to life.
  ControllerHandle new_handle = handles_.Issue(&first_);
  // Reissue takes the next number from next_, here 2, instead of the revoked 1.
  EXPECT_NE(new_handle, old_handle);
  EXPECT_EQ(handles_.Find(old_handle), nullptr);
  EXPECT_EQ(handles_.Find(new_handle), &first_);
}

}  // namespace
}  // namespace corvane
