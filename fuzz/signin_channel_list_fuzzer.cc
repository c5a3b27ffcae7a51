// The sign-in add-on's channel list (site lines and setting lines).
#include "fuzz/fuzz_target.h"
#include "signin/channel_list.h"
#include "signin/signin_settings.h"

CORVANE_FUZZ_TARGET(signin_channel_list) {
  corvane::SigninSettings settings;
  corvane::ReadChannelList(corvane::FuzzText(data, size), &settings);
  return 0;
}
