// Every host and domain here is invented for this product's own tests and
// demos; the kind of site each row stands for is in its comment.
#include "signin/site_table_data.h"

#include <cstdint>
#include <string>

#include "core/text/text_case.h"

namespace corvane {
namespace {

// Short alias that keeps the rows below narrow. The row test expects 65535 in these slots, and
// StartIconPositionFor keeps its own computed coordinate for any axis that holds this value.
constexpr int32_t kUnset = kUnsetPanelOffset;

// One id/password input-name pair as written in the table. MakeBuiltinSiteEntries lowercases both
// names when it builds a FieldPair, but keeps the area tag and id exactly as written (the test
// still expects "form_11C" and "divCulture").
struct BuiltinPair {
  const char16_t* id_name;
  const char16_t* pw_name;
  const char16_t* area_tag;  // null: no area
  // Read only when area_tag is non-null, so rows without an area leave it null.
  const char16_t* area_id;
};

// One built-in row, mapped field for field onto a SiteEntry. Each row has two pair slots, and
// unused slots hold kNoPair.
struct BuiltinRow {
  const char16_t* channel_code;
  const char16_t* url_key;
  const char16_t* ctg_code;
  uint32_t flags;
  int32_t x;
  int32_t y;
  const char16_t* anchor_id;
  // Two slots cover the most any row uses (the billing row). The copy loop skips slots whose
  // id_name is null, so an entry ends up with zero, one or two pairs.
  BuiltinPair pairs[2];
};

// All-null pair. Its null id_name is what the copy loop tests to drop the slot.
constexpr BuiltinPair kNoPair = {nullptr, nullptr, nullptr, nullptr};

// Order matters. The row test compares entries index by index, and PairsAreLowercasedAndAreasKept
// reaches rows by position (0, 2, 5, 6, 16, 19). Inserting or moving a row shifts those indexes,
// and row 19 must stay the row whose key EcommerceSiteKey returns.
constexpr BuiltinRow kRows[] = {
    // Gift-card payment pages.
    // Game portal N, cash-payment host.
    {u"ZZ22000000",
     u"pay.fictional-gameportal-n.com/cash/page/payrequest.aspx",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_"
       u"id",
       u"ctl00_ContentPlaceHolder1_PayInfoControl_CULTUREControl_txt_culture_"
       u"pwd",
       nullptr, nullptr},
      kNoPair}},
    // Payment gateway.
    {u"ZZ22000000",
     u"pg.fictional-paygate.co.kr/culture/certifybranch.jsp",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"cash_id", u"cash_passwd", nullptr, nullptr}, kNoPair}},
    // Item-trading site A, www host and trade host.
    {u"ZZ22000000",
     u"www.fictional-itemtrade-a.com/myroom/mileage/charge/"
     u"d_culture_start.html",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"ID", u"PW", nullptr, nullptr}, kNoPair}},
    {u"ZZ22000000",
     u"trade.fictional-itemtrade-a.com/myroom/mileage/charge/"
     u"d_culture_start.html",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"ID", u"PW", nullptr, nullptr}, kNoPair}},
    // Item-trading site B, trade host.
    {u"ZZ22000000",
     u"trade.fictional-itemtrade-b.co.kr/cooperation/cultureland/danal/"
     u"start.euc",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"USERID", u"USERPWD", nullptr, nullptr}, kNoPair}},
    // Game portal H, billing host: two forms.
    {u"ZZ22000000",
     u"billing.fictional-gameportal-h.com/pay/charge.nhn",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"cultureId", u"culturePasswd", u"form", u"form_11C"},
      {u"userid", u"userpwd", u"form", u"form_11D"}}},
    // Game portal M, billing host.
    {u"ZZ22000000",
     u"billing.fictional-gameportal-m.com/cash/payment/main.aspx",
     u"23",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"txtCultureLoginID", u"txtCultureLoginPWD", u"div", u"divCulture"},
      kNoPair}},
    // Sign-in pages.
    {u"ZZ01000000",
     u"fictional-portal-a.com",
     u"2",
     0x11,
     60,
     42,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ02000000",
     u"fictional-portal-b.com",
     u"3",
     0x100,
     142,
     55,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ02000000",
     u"login.fictional-portal-b.com/accounts/loginform.do",
     u"3",
     0x100,
     155,
     35,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ03000000",
     u"fictional-portal-c.co.kr",
     u"4",
     0x1,
     122,
     61,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ03000000",
     u"login.fictional-portal-c.co.kr/login.sk",
     u"4",
     0x41,
     173,
     100,
     u"formArea",
     {kNoPair, kNoPair}},
    // Search portal.
    {u"ZZ04000000",
     u"fictional-search.net",
     u"5",
     0x1004,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Open markets 1 to 3.
    {u"ZZ05000000",
     u"fictional-market-1.co.kr",
     u"6",
     0x401,
     65,
     19,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ06000000",
     u"fictional-market-2.com",
     u"7",
     0x1,
     130,
     14,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ07000000",
     u"fictional-market-3.co.kr",
     u"8",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Social network.
    {u"ZZ09000000",
     u"fictional-social.com",
     u"10",
     0x4,
     kUnset,
     kUnset,
     u"",
     {{u"email", u"pass", nullptr, nullptr}, kNoPair}},
    // Social commerce 1.
    {u"ZZ10000000",
     u"fictional-dealshop-1.com",
     u"11",
     0x41,
     140,
     128,
     u"gateway",
     {kNoPair, kNoPair}},
    // Blog service.
    {u"ZZ11000000",
     u"fictional-blog.io",
     u"12",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // E-commerce mall.
    {u"ZZ12000000",
     u"fictional-emall.com",
     u"13",
     0x11,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Shopping and ticketing site I, and its ticket host.
    {u"ZZ13000000",
     u"fictional-shopticket-i.com",
     u"14",
     0x21,
     28,
     28,
     u"login_type1",
     {kNoPair, kNoPair}},
    {u"ZZ13000000",
     u"ticket.fictional-shopticket-i.com/gate/tplogin.asp",
     u"14",
     0x41,
     28,
     28,
     u"Login_iF_120106",
     {kNoPair, kNoPair}},
    // Social commerce 2.
    {u"ZZ14000000",
     u"fictional-dealshop-2.co.kr",
     u"15",
     0x11,
     200,
     160,
     u"",
     {kNoPair, kNoPair}},
    // Newspaper.
    {u"ZZ15000000",
     u"fictional-daily-news.co.kr",
     u"16",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // TV home shopping 1.
    {u"ZZ16000000",
     u"fictional-tvshop-1.com",
     u"17",
     0x11,
     180,
     150,
     u"",
     {kNoPair, kNoPair}},
    // Job portal, and its www login page.
    {u"ZZ17000000",
     u"fictional-jobs.co.kr",
     u"18",
     0x404,
     73,
     37,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ17000000",
     u"www.fictional-jobs.co.kr/login/login_tot.asp",
     u"18",
     0x1,
     122,
     33,
     u"",
     {kNoPair, kNoPair}},
    // Department-store malls 1 and 2.
    {u"ZZ18000000",
     u"fictional-deptmall-1.com",
     u"19",
     0x804,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ19000000",
     u"fictional-deptmall-2.com",
     u"20",
     0x11,
     160,
     80,
     u"",
     {kNoPair, kNoPair}},
    // Bargain community.
    {u"ZZ20000000",
     u"fictional-bargains.net",
     u"21",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // TV home shopping 2.
    {u"ZZ21000000",
     u"fictional-tvshop-2.com",
     u"22",
     0x404,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Item-trading site B.
    {u"ZZ24000000",
     u"fictional-itemtrade-b.co.kr",
     u"25",
     0x4,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Game portals N and M.
    {u"ZZ25000000",
     u"fictional-gameportal-n.com",
     u"26",
     0x1,
     180,
     35,
     u"",
     {kNoPair, kNoPair}},
    {u"ZZ26000000",
     u"fictional-gameportal-m.com",
     u"27",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // TV home shopping 3.
    {u"ZZ27000000",
     u"fictional-tvshop-3.com",
     u"28",
     0x1,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // International payment service.
    {u"ZZ28000000",
     u"fictional-globalpay.com",
     u"29",
     0x11,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Ticketing site.
    {u"ZZ31000000",
     u"fictional-tickets.com",
     u"32",
     0x21,
     100,
     30,
     u"login_area",
     {kNoPair, kNoPair}},
    // Simple-payment service.
    {u"ZZ32000000",
     u"fictional-easypay.ly",
     u"33",
     0x41,
     100,
     30,
     u"login_area",
     {kNoPair, kNoPair}},
    // Price comparison.
    {u"ZZ33000000",
     u"fictional-pricecompare.com",
     u"34",
     0x1,
     100,
     35,
     u"",
     {kNoPair, kNoPair}},
    // Online bookstore.
    {u"ZZ35000000",
     u"fictional-books.kr",
     u"36",
     0x4,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // TV home shopping 4.
    {u"ZZ36000000",
     u"fictional-tvshop-4.com",
     u"37",
     0x4,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Escrow payment service.
    {u"ZZ37000000",
     u"fictional-escrow.net",
     u"38",
     0x4,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
    // Broadcaster portal.
    {u"ZZ38000000",
     u"fictional-broadcast.kr",
     u"39",
     0x1,
     110,
     30,
     u"",
     {kNoPair, kNoPair}},
    // Parenting community.
    {u"ZZ39000000",
     u"fictional-parenting.org",
     u"40",
     0x4,
     kUnset,
     kUnset,
     u"",
     {kNoPair, kNoPair}},
};
// Keeps the header's kBuiltinSiteCount (44) in step with the array: adding or removing a row
// without updating the constant fails to compile.
static_assert(std::size(kRows) == kBuiltinSiteCount);

// A video-streaming portal; its ending is not one the pattern knows.
constexpr std::u16string_view kFallbackDomain = u"fictional-videotube.tv";
constexpr std::u16string_view kEcommerceKey = u"fictional-emall.com";
// Local part "id" at the documentation domain.
constexpr std::u16string_view kSampleAddress = u"id@example.com";

}  // namespace

// Each call builds a new vector of SiteEntry values from kRows in array order, and the caller owns
// it. Url keys and input names go through UnicodeLower; channel, category, flags, offsets, anchor
// and area values are copied unchanged. Fields not set here keep SiteEntry's defaults, and the row
// test expects submit_attr empty for every row.
std::vector<SiteEntry> MakeBuiltinSiteEntries() {
  std::vector<SiteEntry> entries;
  // Reserving the full row count up front means the push_backs below never reallocate.
  entries.reserve(std::size(kRows));
  for (const BuiltinRow& row : kRows) {
    SiteEntry entry;
    entry.channel_code = row.channel_code;
    // SiteTable::Find compares keys exactly (the test shows "Fictional-Mall.com" is not found), so
    // keys are stored lowercase, the form the address keys are compared in.
    entry.url_key = UnicodeLower(row.url_key);
    entry.ctg_code = row.ctg_code;
    entry.flags = row.flags;
    entry.panel_offset_x = row.x;
    entry.panel_offset_y = row.y;
    // Kept in its written case because FindStartIconAnchor matches it exactly, as an element id or
    // a class word; "Login_iF_120106" must not be lowered.
    entry.anchor_id = row.anchor_id;
    for (const BuiltinPair& source : row.pairs) {
      // An empty kNoPair slot is dropped. The pair count therefore equals the filled slots: 1 for
      // most payment rows, 2 for the billing row, 0 for the plain sign-in rows.
      if (source.id_name == nullptr) continue;
      FieldPair pair;
      pair.id_name = UnicodeLower(source.id_name);
      pair.pw_name = UnicodeLower(source.pw_name);
      // Without a tag, has_area stays false and area keeps its default value; the test compares
      // such pairs against an empty area.
      if (source.area_tag != nullptr) {
        pair.has_area = true;
        pair.area.tag = source.area_tag;
        pair.area.id = source.area_id;
      }
      // Pairs are appended in slot order, so field_pairs[0] is always the row's first filled slot.
      entry.field_pairs.push_back(std::move(pair));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Each accessor returns a view of a constexpr literal with static storage, so the views stay valid
// for the whole program.
std::u16string_view FallbackDomain() { return kFallbackDomain; }
std::u16string_view EcommerceSiteKey() { return kEcommerceKey; }
std::u16string_view EcommerceSampleAddress() { return kSampleAddress; }

}  // namespace corvane
