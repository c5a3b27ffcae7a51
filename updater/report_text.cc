/*
 * Builds the result report's text: PrepareReportText rewrites the diagnostic strings in place,
 * EncodeQueryValue percent-encodes one value, and BuildReportQuery joins the encoded values into
 * the query.
 */
#include "updater/report_text.h"

#include <cstdio>

namespace corvane {

void PrepareReportText(int* tries, std::string* last_event,
                       std::string* last_error) {
  *tries += 1;
  // The first attempt keeps the caller's event; from the second on it is replaced, e.g. tries 1
  // becomes 2 and the event "_LTry_2".
  if (*tries > 1) *last_event = "_LTry_" + std::to_string(*tries);
  if (!last_event->empty()) {
    *last_error = last_error->substr(0, kReportErrorHead) + *last_event;
  }
  for (char& c : *last_error) {
    if (c == ' ') c = '_';
  }
  if (last_error->size() > kReportErrorMax) last_error->resize(kReportErrorMax);
}

std::string EncodeQueryValue(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool encode = c < 0x20 || c >= 0x7F || c == '&' || c == '#' || c == '%' ||
                  c == '+' || c == '=' || c == '?' || c == ' ';
    if (encode) {
      out.push_back('%');
      // High nibble first, then low: '&' (0x26) becomes "%26".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::string BuildReportQuery(const ReportValues& v) {
  // The numbers are written in decimal without encoding; only the text values go through
  // EncodeQueryValue.
  return "?siteCode=" + EncodeQueryValue(v.site_code) +
         "&uuid=" + EncodeQueryValue(v.client_id) +
         "&ver=" + EncodeQueryValue(v.server_version) +
         "&oldver=" + EncodeQueryValue(v.installed_version) +
         "&result=" + std::to_string(v.result_code) + "&lasterror=13__" +
         std::to_string(v.keep_running) + "_" + EncodeQueryValue(v.last_error);
}

}  // namespace corvane
