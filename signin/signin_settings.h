// SigninSettings: the sign-in add-on's process-wide settings, which the
// CONFIG lines of the channel list and the browser-version probe may change
// while the site table is built.
//
// Plain value owned by the SiteTable. Written only by the thread that builds
// the table, before any reader runs; read without locks afterwards.
#ifndef SIGNIN_SIGNIN_SETTINGS_H_
#define SIGNIN_SIGNIN_SETTINGS_H_

#include <array>
#include <cstdint>

namespace corvane {

struct SigninSettings {
  // TP_ENABLE: the toast popup is shown (non-zero).
  int32_t toast_enable = 1;
  // TP_SIZE: toast width and height, pixels.
  int32_t toast_width = 280;
  int32_t toast_height = 280;
  // TP_TIME: how long a toast stays, milliseconds.
  int32_t toast_time_ms = 5000;
  // TP_MARGIN: pixels from the work-area edges.
  int32_t toast_margin = 2;
  // TP_DELAY: wait before a toast is shown, milliseconds.
  int32_t toast_delay_ms = 1500;
  // TP_EFFECT: bit set (1 fade-in, 2 fade-out), opacity, milliseconds per
  // step, opacity step.
  std::array<int32_t, 4> toast_effect = {0, 128, 16, 16};
  // LOG_ENABLE: usage statistics are sent (non-zero).
  int32_t log_enable = 1;

  bool operator==(const SigninSettings&) const = default;
};

}  // namespace corvane

#endif  // SIGNIN_SIGNIN_SETTINGS_H_
