// A site's field list (JSON) as the service delivers it.
#include "formfill/field_list_cache.h"
#include "fuzz/fuzz_target.h"

CORVANE_FUZZ_TARGET(field_list) {
  corvane::ParseFieldListJson(corvane::FuzzText(data, size), 0);
  return 0;
}
