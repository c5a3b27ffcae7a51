// The sign-in add-on's settings.
//
// SigninSettings: the process-wide settings, which the CONFIG lines of the
// channel list and the browser-version probe may change while the site
// table is built. Plain value owned by the SiteTable. Written only by the
// thread that builds the table, before any reader runs; read without locks
// afterwards.
//
// SkipTime: the per-user value "SkipTime" (REG_DWORD under the sign-in
// product key) that holds the minute since 1970-01-01 UTC until which no
// toast is shown. Read and written on the caller's thread; store failures
// read as 0 and are never reported.
#ifndef SIGNIN_SIGNIN_SETTINGS_H_
#define SIGNIN_SIGNIN_SETTINGS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/api/settings_store.h"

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

inline constexpr std::u16string_view kSkipTimeValueName = u"SkipTime";

// "SkipTime" of the per-user product key; 0 when the key or the value is
// missing, or the value is not a four-byte REG_DWORD.
uint32_t ReadSkipTime(SettingsStore& user_store);
// Writes "SkipTime" as a four-byte REG_DWORD, creating the key when
// needed. False when nothing could be written.
bool WriteSkipTime(SettingsStore& user_store, uint32_t minutes);

// The value ToastPopupSkipMinute writes: 0 for 0, otherwise the whole
// minutes since 1970-01-01 UTC at `unix_seconds` plus `minutes`, kept
// within 0 .. 0xFFFFFFFF (a huge count never wraps to a small one).
uint32_t SkipTimeAfter(int64_t unix_seconds, int64_t minutes);
// Toasts are suppressed while the stored skip time is at or after the
// current whole minute.
bool ToastsSuppressed(uint32_t skip_time, int64_t unix_seconds);

}  // namespace corvane

#endif  // SIGNIN_SIGNIN_SETTINGS_H_
