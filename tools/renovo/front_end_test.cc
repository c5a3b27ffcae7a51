/*
 * Table test of ChooseFrontEnd: either display variable alone gives the window, while empty or
 * unset variables, "--text", or a build without the window each give the terminal.
 */
#include "tools/renovo/front_end.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(FrontEndTest, WindowOnlyWithADisplayAndWithoutTheTextOption) {
  static const struct {
    std::vector<std::string> arguments;
    std::optional<std::string> display, wayland;
    bool built;
    FrontEnd expected;
  } kCases[] = {
      {{}, ":0", std::nullopt, true, FrontEnd::kWindow},
      {{}, std::nullopt, "wayland-0", true, FrontEnd::kWindow},
      {{}, "", "", true, FrontEnd::kTerminal},
      {{}, std::nullopt, std::nullopt, true, FrontEnd::kTerminal},
      {{"--text"}, ":0", std::nullopt, true, FrontEnd::kTerminal},
      {{}, ":0", std::nullopt, false, FrontEnd::kTerminal},
  };
  for (const auto& c : kCases) {
    FrontEndInputs inputs{c.arguments, c.display, c.wayland, c.built};
    // The failure message prints "(unset)" for nullopt, so a failing case with an empty variable
    // can be told apart from one with an unset variable.
    EXPECT_EQ(ChooseFrontEnd(inputs), c.expected)
        << c.display.value_or("(unset)") << " " << c.wayland.value_or("(unset)")
        << " " << c.built;
  }
}

}  // namespace
}  // namespace corvane
