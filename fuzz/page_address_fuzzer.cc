// Page addresses: the site keys of both add-ons (UTF-16 input).
#include "core/address/site_key.h"
#include "fuzz/fuzz_target.h"

CORVANE_FUZZ_TARGET(page_address) {
  using namespace corvane;
  const std::u16string address = FuzzWide(data, size);
  FindKyxSiteKey(address);
  FindVeySiteKeys(address);
  return 0;
}
