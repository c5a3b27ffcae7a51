// What a shown window's page reports of the person's input, as the window
// system reads it: the three kinds with whole page coordinates; anything
// else is no report.
#include <gtest/gtest.h>

#include "browser/windows/window_input_script.h"

namespace corvane {
namespace {

TEST(WindowInputTest, ReportsAreReadOrRefused) {
  using K = PageInput::Kind;
  static const struct {
    const char* payload;
    bool read;
    K kind;
    Point at;
  } kCases[] = {
      {R"({"k":"press","x":10,"y":20})", true, K::kPress, {10, 20}},
      {R"({"k":"move","x":0,"y":279})", true, K::kMove, {0, 279}},
      // Leaving may report a point outside the page.
      {R"({"k":"leave","x":-1,"y":300})", true, K::kLeave, {-1, 300}},
      {R"({"k":"click","x":1,"y":1})", false, K::kMove, {}},
      {R"({"k":"move","x":"1","y":1})", false, K::kMove, {}},
      {R"({"k":"move","x":1.5,"y":1})", false, K::kMove, {}},
      {R"({"k":"move","y":1})", false, K::kMove, {}},
      {R"(["move",1,1])", false, K::kMove, {}},
      {"not json", false, K::kMove, {}},
      {"", false, K::kMove, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.payload);
    const std::optional<PageInput> input = ParsePageInput(c.payload);
    ASSERT_EQ(input.has_value(), c.read);
    if (!input) continue;
    EXPECT_EQ(input->kind, c.kind);
    EXPECT_EQ(input->at, c.at);
  }
}

}  // namespace
}  // namespace corvane
