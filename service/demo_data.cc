/*
 * Builds the demo content the service starts from: three sign-up sites with their field lists and
 * one banner, channel and sign-in lines, one user with six accounts, and one client version whose
 * bundle is a small ZIP made here. Field lists are JSON text joined by plain concatenation, so
 * each record constant must already be valid JSON objects separated by commas. The accounts carry
 * plain passwords and empty sealed texts. The store refuses unsealed rows, so the accounts have to
 * go through AccountSealer::SealAll before they are stored.
 */
#include "service/demo_data.h"

#include <zlib.h>

#include <cstdint>

namespace corvane {
namespace {

// Writes the low 16 bits low byte first, as ZIP headers need; Put16(out, 0x0800) appends 0x00 and
// then 0x08.
void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xff));
  out->push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, so Put32(0x04034b50) appends the bytes 50 4b 03 04.
void Put32(std::string* out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// A field list "result" object: the records, the anchor field and the
// start button style.
std::string FieldListJson(const char* icon_type, const char* records) {
  // Nothing is escaped here, so icon_type and records must already be valid JSON text; the anchor
  // field is always "name".
  return std::string("{\"iconType\":\"") + icon_type +
         "\",\"topField\":\"name\",\"fieldInfo\":[" + records + "]}";
}

// The last record has no trailing comma, because FieldListJson places the list between the
// brackets as it is.
constexpr char kShopFields[] =
    R"({"fieldName":"name","type":"text","attrName":"id","attrValue":"user_name"},)"
    R"({"fieldName":"mobile1","type":"tel","attrName":"name","attrValue":"tel1"},)"
    R"({"fieldName":"mobile2","type":"tel","attrName":"name","attrValue":"tel2"},)"
    R"({"fieldName":"mobile3","type":"tel","attrName":"name","attrValue":"tel3"},)"
    R"({"fieldName":"zip","type":"text","attrName":"id","attrValue":"zip"},)"
    R"({"fieldName":"addr","type":"text","attrName":"id","attrValue":"addr"},)"
    R"({"fieldName":"addr_detail","type":"text","attrName":"id","attrValue":"addr2"},)"
    R"({"fieldName":"birth1","type":"select","attrName":"name","attrValue":"birth_y"},)"
    R"({"fieldName":"birth2","type":"select","attrName":"name","attrValue":"birth_m"},)"
    R"({"fieldName":"birth3","type":"select","attrName":"name","attrValue":"birth_d"},)"
    R"({"fieldName":"male","type":"radio","attrName":"id","attrValue":"gender_m","fieldValue":"M"},)"
    R"({"fieldName":"female","type":"radio","attrName":"id","attrValue":"gender_f","fieldValue":"F"},)"
    R"({"fieldName":"email1","type":"text","attrName":"name","attrValue":"email_id"},)"
    R"({"fieldName":"email2","type":"text","attrName":"name","attrValue":"email_domain"},)"
    R"({"fieldName":"agree","type":"checkbox","attrName":"id","attrValue":"agree_all"})";

// A record may also carry a parentInfo object naming its enclosing element, and a fixed
// fieldValue.
constexpr char kMarketFields[] =
    R"({"fieldName":"name","type":"text","attrName":"class","attrValue":"nm-input",)"
    R"("parentInfo":{"tagName":"form","attrName":"id","attrValue":"join_form"}},)"
    R"({"fieldName":"mobile1","type":"text","attrName":"data-field","attrValue":"phone"},)"
    R"({"fieldName":"birth1","type":"text","attrName":"name","attrValue":"birthday"},)"
    R"({"fieldName":"email1","type":"email","attrName":"name","attrValue":"mail"},)"
    R"({"fieldName":"email_fixed","type":"cselect","attrName":"id","attrValue":"mail_domain_list",)"
    R"("fieldValue":"example.com"},)"
    R"({"fieldName":"agree","type":"ccheckbox","attrName":"id","attrValue":"agree_box"})";

constexpr char kMembersFields[] =
    R"({"fieldName":"name","type":"text","attrName":"name","attrValue":"member_name"},)"
    R"({"fieldName":"mobile1","type":"tel","attrName":"name","attrValue":"hp"},)"
    R"({"fieldName":"email1","type":"text","attrName":"name","attrValue":"email"})";

// A banner carries the start button's id, so a placement that finds it on
// the page does not insert it again.
constexpr char kBanner100[] =
    "<span id=\"kyx_start_button\" style=\"display:inline-block;"
    "padding:4px 8px;background:#2a6;color:#fff;border-radius:4px;"
    "cursor:pointer\" onclick=\"window.kyxbho.StartClient(document)\">"
    "간편 가입 시작</span>";

}  // namespace

// Writes each file uncompressed behind a local header, then a central directory entry for each
// file, then the end record. For one 3-byte file named "a.txt", the local part is 30 + 5 + 3 = 38
// bytes, so the directory starts at offset 38. Its entry is 46 + 5 = 51 bytes, and the 22-byte end
// record follows.
std::string MakeStoredZip(
    const std::vector<std::pair<std::string, std::string>>& files) {
  std::string zip, central;
  uint32_t count = 0;
  for (const auto& [name, data] : files) {
    // zlib's crc32 seeded with 0 gives the CRC-32 that ZIP stores over the uncompressed data.
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uInt>(data.size())));
    // Taken before the header is written, because the central entry points back to where this
    // file's local header starts.
    uint32_t offset = static_cast<uint32_t>(zip.size());
    uint32_t size = static_cast<uint32_t>(data.size());
    Put32(&zip, 0x04034b50);
    Put16(&zip, 20);      // version needed
    Put16(&zip, 0x0800);  // UTF-8 names
    Put16(&zip, 0);       // stored
    Put16(&zip, 0);       // time
    Put16(&zip, 0x21);    // date 1980-01-01
    Put32(&zip, crc);
    // Stored data, so the compressed and uncompressed sizes are the same.
    Put32(&zip, size);
    Put32(&zip, size);
    Put16(&zip, static_cast<uint32_t>(name.size()));
    Put16(&zip, 0);
    zip += name;
    zip += data;

    // The central entry repeats the local header's fields and adds the offset of that header.
    Put32(&central, 0x02014b50);
    Put16(&central, 20);
    Put16(&central, 20);
    Put16(&central, 0x0800);
    Put16(&central, 0);
    Put16(&central, 0);
    Put16(&central, 0x21);
    Put32(&central, crc);
    Put32(&central, size);
    Put32(&central, size);
    Put16(&central, static_cast<uint32_t>(name.size()));
    Put16(&central, 0);  // extra
    Put16(&central, 0);  // comment
    Put16(&central, 0);  // disk
    Put16(&central, 0);  // internal attributes
    Put32(&central, 0);  // external attributes
    Put32(&central, offset);
    central += name;
    ++count;
  }
  // The central directory starts right after the last file's data.
  uint32_t central_offset = static_cast<uint32_t>(zip.size());
  zip += central;
  Put32(&zip, 0x06054b50);
  Put16(&zip, 0);
  Put16(&zip, 0);
  // Entries on this disk and entries in total are both the file count.
  Put16(&zip, count);
  Put16(&zip, count);
  Put32(&zip, static_cast<uint32_t>(central.size()));
  Put32(&zip, central_offset);
  Put16(&zip, 0);
  return zip;
}

ServiceData DemoData() {
  ServiceData d;
  // Each site row starts with its code; the field lists below are keyed by the same codes.
  d.sites = {
      {"AA00000027", "http://shop.example.co.kr/join.html", "01", "SV0001",
       "C01", "3", ""},
      {"AA00000028", "market.example.kr/signup", "02", "SV0001", "C02", "3",
       "1"},
      {"AA00000029", "http://members.example.co.kr/register.html", "03",
       "SV0002", "C03", "2", ""},
  };
  // The third list's icon type, 100, is the same number the single banner below is keyed by.
  d.field_lists = {
      {"AA00000027", FieldListJson("1", kShopFields)},
      {"AA00000028", FieldListJson("2", kMarketFields)},
      {"AA00000029", FieldListJson("100", kMembersFields)},
  };
  d.banners = {{100, kBanner100}};
  // The first line is a comment giving the column order of the rows after it.
  d.channel_lines = {
      "# channel,address,service,category,icon,left,top,attr,value,type",
      "ZZ13000000,http://pay.example.com/join.html,SV0003,C04,1,8px,0px,id,"
      "pay_name,text",
      "_ZZ13000001,pay.example.com/partner,SV0004,C04,3,0px,0px,name,"
      "partner_name,text",
      // the smaller partner button, placed at the given left and top
      "_ZZ13000002,club.example.com/partner,SV0004,C04,4,16px,96px,name,"
      "club_name,text",
  };
  // CONFIG rows come first; the channel codes of the rows after them are the ones the demo
  // accounts below use.
  d.signin_lines = {
      "CONFIG,LOG_ENABLE,1",
      "CONFIG,TP_ENABLE,1",
      "CONFIG,TP_TIME,5000",
      // inline start icon, Enter submits
      "ZZ20000001,login.example.com,10,0,65535,65535,user_id,user_pw",
      // floating start panel
      "ZZ20000002,portal.example.co.kr,10,4,65535,65535,loginId,loginPwd",
      // gift-card page: icon in an anchor element, submit by the button
      "ZZ20000003,gift.example.kr,11,544,0,0,icon_slot,gift_id,gift_pw,"
      "id,gift_submit",
      // keystroke mode: values set with space keystrokes, then Enter
      "ZZ20000004,login.example.com/keystroke.html,10,2048,65535,65535,"
      "user_id,user_pw",
      // filled only: the user presses the login button
      "ZZ20000005,login.example.com/nosubmit.html,10,4096,65535,65535,"
      "user_id,user_pw",
      // Enter posted as a key-down message
      "ZZ20000006,login.example.com/keydown.html,10,1024,65535,65535,"
      "user_id,user_pw",
  };
  d.users = {{kDemoUserId, "홍길동", "01012345678", "04524",
              "서울특별시 중구 세종대로 110", "예제빌딩 3층", "19900102", "M",
              "gildong@example.com"}};
  // One account for each sign-in channel code above, all belonging to the demo user.
  d.accounts = {
      {kDemoUserId, "ZZ20000001", "gildong", "demo-pass-1", ""},
      {kDemoUserId, "ZZ20000002", "gildong.hong", "demo-pass-2", ""},
      {kDemoUserId, "ZZ20000003", "gift_gildong", "demo-pass-3", ""},
      {kDemoUserId, "ZZ20000004", "gildong.keys", "demo-pass-4", ""},
      {kDemoUserId, "ZZ20000005", "gildong.self", "demo-pass-5", ""},
      {kDemoUserId, "ZZ20000006", "gildong.enter", "demo-pass-6", ""},
  };
  VersionRow version;
  version.client_version = kDemoClientVersion;
  version.name = "BriskoKyx.zip";
  version.current = true;
  version.notes_rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Malgun Gothic;}}"
      "\\f0\\fs20 Corvane 1.3.9.0\\par "
      "\\u-16184? \\u-17276?\\u-14332? \\u-15032?\\u-20300?\\par }";
  // Two small text files, stored uncompressed by MakeStoredZip.
  version.bundle =
      MakeStoredZip({{"readme.txt", "Corvane demo bundle 1.3.9.0\n"},
                     {"notes/version.txt", "1.3.9.0\n"}});
  d.versions = {version};
  return d;
}

}  // namespace corvane
