// The readable fixture file of the service's data: one JSON document with
// a member per kind of row (sites, channelLines, banners, fieldLists,
// signinLines, users, accounts, versions, reports, stats). Field lists are
// nested JSON objects (their "result"); bundles are Base64 text; release
// notes are the RTF text.
//
// Account passwords: the file written holds each password only sealed
// ("passwordSealed", account_sealer.h), so an exported file can be read
// back into a service with the same account key and shows no password. A
// file written by hand may give "password" in plain text instead; the
// import seals it before anything is stored.
//
// Free functions; any thread may call.
#ifndef SERVICE_FIXTURE_FILE_H_
#define SERVICE_FIXTURE_FILE_H_

#include <string>
#include <string_view>

#include "service/service_data.h"

namespace corvane {

// The fixture text of `data` (UTF-8, indented).
std::string WriteFixture(const ServiceData& data);

// Reads a fixture text. Every member is optional (absent: no rows). False
// with a one-line *error naming the first member that has the wrong shape.
bool ReadFixture(std::string_view text, ServiceData* data, std::string* error);

}  // namespace corvane

#endif  // SERVICE_FIXTURE_FILE_H_
