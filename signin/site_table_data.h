// The sign-in add-on's built-in site data: the 44 rows the table starts
// with, the fallback domain that counts as a known site even when the
// address pattern does not match, and the e-commerce row's sample address.
//
// The hosts and domains are made-up names under the endings the address
// pattern knows; they stand for kinds of sites, not for real parties.
//
// Pure functions over constant data; any thread.
#ifndef SIGNIN_SITE_TABLE_DATA_H_
#define SIGNIN_SITE_TABLE_DATA_H_

#include <string_view>
#include <vector>

#include "signin/site_entry.h"

namespace corvane {

inline constexpr size_t kBuiltinSiteCount = 44;

// Fresh copies of the built-in rows in table order; keys and input names
// lowercased.
std::vector<SiteEntry> MakeBuiltinSiteEntries();

// A domain that makes any address containing it a known site when the
// address pattern does not match (a video-streaming portal).
std::u16string_view FallbackDomain();

// The key of the e-commerce row whose page gets a sample address
// (LoginFieldController::PrepareFields), and that address.
std::u16string_view EcommerceSiteKey();
std::u16string_view EcommerceSampleAddress();

}  // namespace corvane

#endif  // SIGNIN_SITE_TABLE_DATA_H_
