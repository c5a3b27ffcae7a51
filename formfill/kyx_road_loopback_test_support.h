// Data of the loopback road test (kyx_road_loopback_test.cc): one site per
// start-button template, the service's replies for them (site list,
// channel list, field lists, banner page), the sites' form, and a
// temporary cache folder for the libcurl network.
//
// Test-only; used on the test's thread, the reply builders also on the
// loopback server's connection threads (they read constants only).
#ifndef FORMFILL_KYX_ROAD_LOOPBACK_TEST_SUPPORT_H_
#define FORMFILL_KYX_ROAD_LOOPBACK_TEST_SUPPORT_H_

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "formfill/start_button.h"

namespace corvane {
namespace road_test {

inline constexpr char kPartner[] = "https://partner.example.test";
inline constexpr char16_t kPartnerPage[] =
    u"https://partner.example.test/client/qyr_view.jsp";
inline constexpr char16_t kOtherPage[] = u"http://shop.example.test/other.html";

// How the start button of a case opens the client.
enum class Opens { kOverlay, kPopup };

// One site per start-button template; every site has the same form, only
// the field list's iconType and its kind of "agree" element differ.
struct RoadCase {
  const char* name;
  const char* site_code;
  const char* page;
  const char* icon_type;
  StartButtonKind kind;
  Opens opens;
  const char* agree_type;  // "checkbox" or "ccheckbox"
};
inline const RoadCase kRoads[] = {
    {"own template", "AA00000011", "http://shop.example.test/own.html", "1",
     StartButtonKind::kOwn, Opens::kOverlay, "checkbox"},
    {"partner template 151", "AA00000012",
     "http://shop.example.test/partner151.html", "4",
     StartButtonKind::kPartner151, Opens::kPopup, "ccheckbox"},
    {"partner template 156", "AA00000013",
     "http://shop.example.test/partner156.html", "3",
     StartButtonKind::kPartner156, Opens::kPopup, "checkbox"},
    {"banner", "AA00000014", "http://shop.example.test/banner.html", "100",
     StartButtonKind::kBannerCached, Opens::kOverlay, "ccheckbox"},
};

// The site list of every case, with the codes the client page reads.
inline std::string SiteListJson() {
  std::string json = R"({"result":{"site":[)";
  for (const RoadCase& c : kRoads) {
    if (json.back() == '}') json += ",";
    json += std::string(R"({"siteCode":")") + c.site_code + R"(","siteUrl":")" +
            c.page +
            R"(","subCode":"7","serviceCode":"SV","ctgCode":"4",)"
            R"("serviceType":"2"})";
  }
  return json + "]}}";
}

inline constexpr char kChannelList[] =
    "#channel sites\n"
    "CH00000001,http://channel.example.test/join.html,SV9,CT9\n";

// The field list of one case: every kind of field the filler knows.
inline std::string FieldListJson(const RoadCase& c) {
  std::string json = std::string(R"({"result":{"iconType":")") + c.icon_type +
                     R"(","topField":"name","fieldInfo":[)";
  const struct {
    const char* field;
    const char* type;
    const char* attr_name;
    const char* attr_value;
    const char* field_value;
  } kRecords[] = {
      {"name", "text", "id", "uname", ""},
      {"mobile1", "tel", "id", "m1", ""},  // a text input
      {"mobile2", "tel", "id", "m2", ""},
      {"mobile3", "tel", "id", "m3", ""},
      {"zip", "number", "id", "zip", ""},  // a text input
      {"addr", "cselect", "id", "addrbox", ""},
      {"addr_detail", "text", "id", "addr2", ""},
      {"birth1", "text", "id", "by", ""},
      {"birth2", "select", "id", "bm", ""},  // months without leading zeros
      {"birth3", "select", "id", "bd", ""},  // days with leading zeros
      {"male", "radio", "id", "gm", "1"},
      {"female", "radio", "id", "gf", "2"},
      {"email1", "email", "id", "e1", ""},
      {"email2", "email", "id", "e2", ""},  // a text input
      {"agree", c.agree_type, "id",
       std::string_view(c.agree_type) == "checkbox" ? "ok" : "agreebox", ""},
  };
  bool first = true;
  for (const auto& r : kRecords) {
    if (!first) json += ",";
    first = false;
    json += std::string(R"({"fieldName":")") + r.field + R"(","type":")" +
            r.type + R"(","attrName":")" + r.attr_name + R"(","attrValue":")" +
            r.attr_value + "\"";
    if (*r.field_value)
      json += std::string(R"(,"fieldValue":")") + r.field_value + "\"";
    json += "}";
  }
  return json + "]}}";
}

inline std::string SiteHtml() {
  std::string months = "<option value=''>-</option>";
  std::string days;
  for (int i = 1; i <= 31; ++i) {
    const std::string n = std::to_string(i);
    if (i <= 12) months += "<option>" + n + "</option>";
    days += "<option>" + std::string(i < 10 ? "0" : "") + n + "</option>";
  }
  return "<html><body><form id=f>"
         "<input id=uname type=text>"
         "<input id=m1 type=text><input id=m2 type=tel><input id=m3 type=tel>"
         "<input id=zip type=text>"
         "<div id=addrbox><ul><li id=li_busan>부산</li>"
         "<li id=li_seoul>서울</li></ul></div>"
         "<input id=addr2 type=text>"
         "<input id=by type=text><select id=bm>" +
         months + "</select><select id=bd>" + days +
         "</select>"
         "<input id=gm type=radio name=g value=1>"
         "<input id=gf type=radio name=g value=2>"
         "<input id=e1 type=email><input id=e2 type=text>"
         "<input id=ok type=checkbox><div id=agreebox><li>동의</li></div>"
         "</form></body></html>";
}

// The banner page of iconType 100: a start button of the service's own
// making that opens the overlay.
inline constexpr char kBannerHtml[] =
    "<div id=\"kyx_start_button\" style=\"position:absolute\">"
    "<img id=banner_img src=\"banner.png\" "
    "onclick=\"kyxbho.StartClient(document)\"></div>";

// A cache folder of the test's own, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-road-XXXXXX")
            .string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The loopback server must be reached directly where a proxy is set.
inline std::string DirectLoopback() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  return "";
}

}  // namespace road_test
}  // namespace corvane

#endif  // FORMFILL_KYX_ROAD_LOOPBACK_TEST_SUPPORT_H_
