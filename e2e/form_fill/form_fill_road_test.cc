// The form-fill add-on on the demo sites in a real headless Chromium,
// through the browser host, against the stand-in service: the start button
// of each template where its template puts it; the whole road through the
// client overlay (an out-of-process frame of the service's page) and
// through the partner's floating popup window, with every field kind
// filled and seen by the page's own listeners; a page of another host
// calling the script object; navigating away from an open overlay and
// closing the tab; same-document navigations (the overlay's own close link,
// location.hash, history.pushState) that leave the page served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/devtools/json_read.h"
#include "browser/devtools/page_commands.h"
#include "e2e/support/e2e_test.h"
#include "e2e/support/page_probe.h"

namespace corvane {
namespace {

constexpr char kOverlayPage[] = "/html/kyx_view.html";
constexpr char kPartnerPage[] = "/client/qyr_view.jsp";
constexpr char kButton[] = "#kyx_start_button";
// The own template's start image, or a banner that is itself the button.
constexpr char kOwnStart[] =
    "#kyx_start_button img[onclick*='StartClient'], "
    "span#kyx_start_button[onclick*='StartClient']";
constexpr char kPartnerStart[] =
    "#kyx_start_button img[onclick*='PopupFloatingWindow']";

// The client page is ready for the user: the stored profile is shown and
// the confirm button enabled.
constexpr char kClientReady[] =
    "document.getElementById('profile').textContent.includes('홍길동') && "
    "!document.getElementById('confirm').disabled";

class FormFillRoadTest : public E2eTest {
 protected:
  std::shared_ptr<HostTab> Open(const std::string& host,
                                const std::string& path) {
    std::string error;
    auto tab = harness().OpenTab(E2eHarness::DemoUrl(host, path), &error);
    EXPECT_NE(tab, nullptr) << error;
    return tab;
  }

  // The events the demo page's recorder listed ("change user_name", ...).
  std::vector<std::string> RecordedEvents(HostTab& tab) {
    Json::Value list;
    EXPECT_EQ(Evaluate(tab.page_session(),
                       "[...document.querySelectorAll('#demo_events li')]"
                       ".map((li) => li.textContent)",
                       &list, kE2eTimeoutMs),
              "");
    std::vector<std::string> out;
    for (const Json::Value& item : list) out.push_back(item.asString());
    return out;
  }

  // The client page's status line, to tell why a road stopped.
  static std::string Status(const std::shared_ptr<DevToolsSession>& client) {
    Json::Value text;
    const std::string error = Evaluate(
        client, "(document.getElementById('status') || {}).textContent", &text,
        kE2eTimeoutMs);
    return error.empty() ? "status: " + text.asString() : error;
  }

  // Clicks a start button once the add-on has published its script object
  // (right after placing the button) and the button stands still.
  std::string ClickStart(HostTab& tab, const char* selector) {
    std::string error = WaitForSelector(tab.page_session(), selector, true,
                                        clock(), kE2eTimeoutMs);
    if (error.empty()) error = harness().SyncTab(tab);
    if (error.empty()) {
      error =
          ClickSelector(tab.page_session(), selector, clock(), kE2eTimeoutMs);
    }
    return error;
  }

  // Clicks the own start button, waits for the overlay's client page and
  // until it is ready for the user; *frame is its session.
  std::string StartOverlayClient(HostTab& tab,
                                 std::shared_ptr<DevToolsSession>* frame) {
    std::string error = ClickStart(tab, kOwnStart);
    if (!error.empty()) return error;
    *frame = WaitForTargetSession(harness().chromium(), kOverlayPage,
                                  TargetKind::kFrame, clock(), kE2eTimeoutMs,
                                  &error);
    if (!*frame) return error;
    error = WaitForCondition(*frame, kClientReady, clock(), kE2eTimeoutMs);
    return error.empty() ? error : error + " " + Status(*frame);
  }

  // Waits until the start button's box has its top left corner at left,
  // top of the viewport.
  static std::string WaitForButtonAt(
      const std::shared_ptr<DevToolsSession>& page, double left, double top) {
    return WaitForCondition(
        page,
        "((b) => b && Math.abs(b.getBoundingClientRect().left - " +
            std::to_string(left) +
            ") < 0.5 && Math.abs(b.getBoundingClientRect().top - " +
            std::to_string(top) +
            ") < 0.5)(document.getElementById('kyx_start_button'))",
        clock(), kE2eTimeoutMs);
  }

  static bool Contains(const std::vector<std::string>& list,
                       const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }
};

// What a field holds after the fill: a value, a checked state, or the item
// a custom control recorded as picked.
struct FieldExpectation {
  const char* selector;
  const char* property;  // "value", "checked" or "data-picked"
  const char* expected;  // JSON text of the expected value
  const char* event;     // an event the page's listeners must have seen
};

std::string ReadProperty(const std::shared_ptr<DevToolsSession>& page,
                         const FieldExpectation& field) {
  Json::Value value;
  const std::string property = field.property;
  const std::string read = property == "data-picked"
                               ? "e.getAttribute('data-picked')"
                               : "e." + property;
  const std::string error = Evaluate(
      page,
      "(() => { const e = document.querySelector(" + JsString(field.selector) +
          "); return e ? " + read + " : 'no element'; })()",
      &value, kE2eTimeoutMs);
  if (!error.empty()) return error;
  return CompactJson(value);
}

TEST_F(FormFillRoadTest, StartButtonSitsWhereItsTemplateSays) {
  // The button goes just before the anchor field. Without a position the
  // page's layout places it: an absolutely placed block without offsets
  // starts the line after the anchor's, at the left of the anchor's block.
  // A channel line's left and top place it on the page.
  static const struct {
    const char* host;
    const char* path;
    const char* anchor;
    double width, height;
    bool positioned;
    double left, top;
  } kCases[] = {
      {"shop.example.co.kr", "/join.html", "#user_name", 149, 41, false, 0, 0},
      {"market.example.kr", "/signup/form.html", "input.nm-input", 149, 41,
       false, 0, 0},
      {"pay.example.com", "/join.html", "#pay_name", 149, 41, true, 8, 0},
      {"pay.example.com", "/partner/form.html", "[name=partner_name]", 156, 28,
       true, 0, 0},
      {"club.example.com", "/partner/join.html", "[name=club_name]", 151, 28,
       true, 16, 96},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + c.path);
    auto tab = Open(c.host, c.path);
    ASSERT_NE(tab, nullptr);
    const auto& page = tab->page_session();
    ASSERT_EQ(WaitForSelector(page, kButton, true, clock(), kE2eTimeoutMs), "");
    if (c.positioned) {
      EXPECT_EQ(WaitForButtonAt(page, c.left, c.top), "");
    }
    Json::Value facts;
    ASSERT_EQ(
        Evaluate(page,
                 "(() => { const b = document.getElementById("
                 "'kyx_start_button'); const a = document.querySelector(" +
                     JsString(c.anchor) +
                     "); const box = (e) => { const r = "
                     "e.getBoundingClientRect(); return {x: r.left, y: "
                     "r.top, width: r.width, height: r.height}; };"
                     " return {before: b.nextElementSibling === a,"
                     " button: box(b), anchor: box(a),"
                     " block: box(a.parentElement)}; })()",
                 &facts, kE2eTimeoutMs),
        "");
    const Json::Value& button = facts["button"];
    EXPECT_TRUE(facts["before"].asBool());
    EXPECT_DOUBLE_EQ(button["width"].asDouble(), c.width);
    EXPECT_DOUBLE_EQ(button["height"].asDouble(), c.height);
    if (c.positioned) {
      EXPECT_DOUBLE_EQ(button["x"].asDouble(), c.left);
      EXPECT_DOUBLE_EQ(button["y"].asDouble(), c.top);
    } else {
      const Json::Value& anchor = facts["anchor"];
      const Json::Value& block = facts["block"];
      EXPECT_NEAR(button["x"].asDouble(), block["x"].asDouble(), 1.0);
      EXPECT_GE(button["y"].asDouble(), anchor["y"].asDouble());
      EXPECT_LE(button["y"].asDouble(),
                block["y"].asDouble() + block["height"].asDouble() + 1.0);
    }
    const std::string shot =
        std::string("start_button_") + c.host + (c.positioned ? "_placed" : "");
    EXPECT_EQ(SaveScreenshot(page, shot, kE2eTimeoutMs), "");
    EXPECT_EQ(harness().CloseTab(tab), "");
  }
}

TEST_F(FormFillRoadTest, BannerButtonGoesOnceBeforeTheAnchorField) {
  auto tab = Open("members.example.co.kr", "/register.html");
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(WaitForSelector(tab->page_session(), kButton, true, clock(),
                            kE2eTimeoutMs),
            "");
  // Its own changes to the page make the add-on look again; the banner it
  // finds is not inserted a second time.
  ASSERT_EQ(harness().SyncTab(*tab), "");
  Json::Value facts;
  ASSERT_EQ(Evaluate(tab->page_session(),
                     "({count: document.querySelectorAll("
                     "'[onclick*=StartClient]').length,"
                     " before: document.getElementById('kyx_start_button')"
                     ".nextElementSibling === "
                     "document.querySelector('[name=member_name]')})",
                     &facts, kE2eTimeoutMs),
            "");
  EXPECT_EQ(facts["count"].asInt(), 1);
  EXPECT_TRUE(facts["before"].asBool());
  EXPECT_EQ(
      SaveScreenshot(tab->page_session(), "start_button_banner", kE2eTimeoutMs),
      "");
  EXPECT_EQ(harness().CloseTab(tab), "");
}

TEST_F(FormFillRoadTest, OverlayRoadFillsEveryFieldKind) {
  static const struct {
    const char* host;
    const char* path;
    std::vector<FieldExpectation> fields;
  } kCases[] = {
      {"shop.example.co.kr",
       "/join.html",
       {
           {"#user_name", "value", "\"홍길동\"", "change user_name"},
           {"[name=tel1]", "value", "\"010\"", "change tel1"},
           {"[name=tel2]", "value", "\"1234\"", "change tel2"},
           {"[name=tel3]", "value", "\"5678\"", "change tel3"},
           {"#zip", "value", "\"04524\"", "change zip"},
           {"#addr", "value", "\"서울특별시 중구 세종대로 110\"",
            "change addr"},
           {"#addr2", "value", "\"예제빌딩 3층\"", "change addr2"},
           {"[name=birth_y]", "value", "\"1990\"", "change birth_y"},
           {"[name=birth_m]", "value", "\"01\"", "change birth_m"},
           {"[name=birth_d]", "value", "\"02\"", "change birth_d"},
           {"#gender_m", "checked", "true", "click gender_m"},
           {"#gender_f", "checked", "false", nullptr},
           {"[name=email_id]", "value", "\"gildong\"", "change email_id"},
           {"[name=email_domain]", "value", "\"example.com\"",
            "change email_domain"},
           {"#agree_all", "checked", "true", "click agree_all"},
       }},
      {"members.example.co.kr",
       "/register.html",
       {
           {"[name=member_name]", "value", "\"홍길동\"", "change member_name"},
           {"[name=hp]", "value", "\"01012345678\"", "change hp"},
           {"[name=email]", "value", "\"gildong@example.com\"", "change email"},
       }},
      {"market.example.kr",
       "/signup/form.html",
       {
           {"input.nm-input", "value", "\"홍길동\"", "change nm"},
           {"[name=phone]", "value", "\"01012345678\"", "change phone"},
           {"[name=birthday]", "value", "\"19900102\"", "change birthday"},
           {"[name=mail]", "value", "\"gildong@example.com\"", "change mail"},
           {"#mail_domain_list", "data-picked", "\"example.com\"", nullptr},
           {"#agree_box", "data-picked", "\"동의\"", "click agree_box"},
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + c.path);
    auto tab = Open(c.host, c.path);
    ASSERT_NE(tab, nullptr);
    const auto& page = tab->page_session();
    const std::string name = std::string("overlay_road_") + c.host;
    std::shared_ptr<DevToolsSession> frame;
    ASSERT_EQ(StartOverlayClient(*tab, &frame), "");
    // The overlay's close image comes from the service.
    EXPECT_EQ(WaitForCondition(page,
                               "[...document.images].some((i) => "
                               "i.src.includes('btn_close_white') && "
                               "i.complete && i.naturalWidth > 0)",
                               clock(), kE2eTimeoutMs),
              "");
    EXPECT_EQ(SaveScreenshot(page, name + "_before", kE2eTimeoutMs), "");

    ASSERT_EQ(ClickInFrame(page, kOverlayPage, frame, "#confirm", clock(),
                           kE2eTimeoutMs),
              "");
    // The overlay goes once the fill is done.
    ASSERT_EQ(WaitForSelector(page, "#kyx_client_main", false, clock(),
                              kE2eTimeoutMs),
              "")
        << Status(frame);
    EXPECT_EQ(SaveScreenshot(page, name + "_after", kE2eTimeoutMs), "");
    const std::vector<std::string> events = RecordedEvents(*tab);
    for (const FieldExpectation& field : c.fields) {
      EXPECT_EQ(ReadProperty(page, field), field.expected) << field.selector;
      if (field.event) {
        EXPECT_TRUE(Contains(events, field.event)) << field.event;
      }
    }
    EXPECT_EQ(harness().CloseTab(tab), "");
  }
}

// Records, in the page's own world, every event a control of the form
// sees (with the value or checked state it sees then) and, after each, the
// microtask the page's handlers would queue: "~" lines show where the
// page's own code got to run between the fill's steps.
constexpr char kRecordFillEvents[] = R"((() => {
  window.__fillEvents = [];
  const kinds = ['focus', 'blur', 'focusin', 'focusout', 'click', 'input',
                 'change', 'keydown', 'keypress', 'keyup'];
  for (const kind of kinds) {
    document.addEventListener(kind, (e) => {
      const t = e.target;
      if (!t.matches || !t.matches('form input, form select')) return;
      const name = t.id || t.name;
      const state = t.type === 'radio' || t.type === 'checkbox'
          ? (t.checked ? ' checked' : ' unchecked') : '=' + t.value;
      window.__fillEvents.push(kind + ' ' + name + state);
      queueMicrotask(() => window.__fillEvents.push('~' + kind + ' ' + name));
    }, true);
  }
  return true;
})())";

// The events of the shop's signup form during the add-on's fill, in order
// (recorded with the page model that made one call per step).
constexpr const char* kShopFillEvents[] = {
    "focus user_name=",
    "focusin user_name=",
    "~focus user_name",
    "~focusin user_name",
    "keydown user_name=홍길동",
    "~keydown user_name",
    "keypress user_name=홍길동",
    "~keypress user_name",
    "keyup user_name=홍길동",
    "~keyup user_name",
    "change user_name=홍길동",
    "~change user_name",
    "blur user_name=홍길동",
    "focusout user_name=홍길동",
    "~blur user_name",
    "~focusout user_name",
    "focus tel1=",
    "focusin tel1=",
    "~focus tel1",
    "~focusin tel1",
    "keydown tel1=010",
    "~keydown tel1",
    "keypress tel1=010",
    "~keypress tel1",
    "keyup tel1=010",
    "~keyup tel1",
    "change tel1=010",
    "~change tel1",
    "blur tel1=010",
    "focusout tel1=010",
    "~blur tel1",
    "~focusout tel1",
    "focus tel2=",
    "focusin tel2=",
    "~focus tel2",
    "~focusin tel2",
    "keydown tel2=1234",
    "~keydown tel2",
    "keypress tel2=1234",
    "~keypress tel2",
    "keyup tel2=1234",
    "~keyup tel2",
    "change tel2=1234",
    "~change tel2",
    "blur tel2=1234",
    "focusout tel2=1234",
    "~blur tel2",
    "~focusout tel2",
    "focus tel3=",
    "focusin tel3=",
    "~focus tel3",
    "~focusin tel3",
    "keydown tel3=5678",
    "~keydown tel3",
    "keypress tel3=5678",
    "~keypress tel3",
    "keyup tel3=5678",
    "~keyup tel3",
    "change tel3=5678",
    "~change tel3",
    "blur tel3=5678",
    "focusout tel3=5678",
    "~blur tel3",
    "~focusout tel3",
    "focus zip=",
    "focusin zip=",
    "~focus zip",
    "~focusin zip",
    "keydown zip=04524",
    "~keydown zip",
    "keypress zip=04524",
    "~keypress zip",
    "keyup zip=04524",
    "~keyup zip",
    "change zip=04524",
    "~change zip",
    "blur zip=04524",
    "focusout zip=04524",
    "~blur zip",
    "~focusout zip",
    "focus addr=",
    "focusin addr=",
    "~focus addr",
    "~focusin addr",
    "keydown addr=서울특별시 중구 세종대로 110",
    "~keydown addr",
    "keypress addr=서울특별시 중구 세종대로 110",
    "~keypress addr",
    "keyup addr=서울특별시 중구 세종대로 110",
    "~keyup addr",
    "change addr=서울특별시 중구 세종대로 110",
    "~change addr",
    "blur addr=서울특별시 중구 세종대로 110",
    "focusout addr=서울특별시 중구 세종대로 110",
    "~blur addr",
    "~focusout addr",
    "focus addr2=",
    "focusin addr2=",
    "~focus addr2",
    "~focusin addr2",
    "keydown addr2=예제빌딩 3층",
    "~keydown addr2",
    "keypress addr2=예제빌딩 3층",
    "~keypress addr2",
    "keyup addr2=예제빌딩 3층",
    "~keyup addr2",
    "change addr2=예제빌딩 3층",
    "~change addr2",
    "blur addr2=예제빌딩 3층",
    "focusout addr2=예제빌딩 3층",
    "~blur addr2",
    "~focusout addr2",
    "focus birth_y=",
    "focusin birth_y=",
    "~focus birth_y",
    "~focusin birth_y",
    "change birth_y=1990",
    "~change birth_y",
    "blur birth_y=1990",
    "focusout birth_y=1990",
    "~blur birth_y",
    "~focusout birth_y",
    "focus birth_m=",
    "focusin birth_m=",
    "~focus birth_m",
    "~focusin birth_m",
    "change birth_m=01",
    "~change birth_m",
    "blur birth_m=01",
    "focusout birth_m=01",
    "~blur birth_m",
    "~focusout birth_m",
    "focus birth_d=",
    "focusin birth_d=",
    "~focus birth_d",
    "~focusin birth_d",
    "change birth_d=02",
    "~change birth_d",
    "blur birth_d=02",
    "focusout birth_d=02",
    "~blur birth_d",
    "~focusout birth_d",
    "focus gender_m unchecked",
    "focusin gender_m unchecked",
    "~focus gender_m",
    "~focusin gender_m",
    "click gender_m checked",
    "input gender_m checked",
    "change gender_m checked",
    "~click gender_m",
    "~input gender_m",
    "~change gender_m",
    "change gender_m checked",
    "~change gender_m",
    "blur gender_m checked",
    "focusout gender_m checked",
    "~blur gender_m",
    "~focusout gender_m",
    "focus email_id=",
    "focusin email_id=",
    "~focus email_id",
    "~focusin email_id",
    "keydown email_id=gildong",
    "~keydown email_id",
    "keypress email_id=gildong",
    "~keypress email_id",
    "keyup email_id=gildong",
    "~keyup email_id",
    "change email_id=gildong",
    "~change email_id",
    "blur email_id=gildong",
    "focusout email_id=gildong",
    "~blur email_id",
    "~focusout email_id",
    "focus email_domain=",
    "focusin email_domain=",
    "~focus email_domain",
    "~focusin email_domain",
    "keydown email_domain=example.com",
    "~keydown email_domain",
    "keypress email_domain=example.com",
    "~keypress email_domain",
    "keyup email_domain=example.com",
    "~keyup email_domain",
    "change email_domain=example.com",
    "~change email_domain",
    "blur email_domain=example.com",
    "focusout email_domain=example.com",
    "~blur email_domain",
    "~focusout email_domain",
    "focus agree_all unchecked",
    "focusin agree_all unchecked",
    "~focus agree_all",
    "~focusin agree_all",
    "click agree_all checked",
    "input agree_all checked",
    "change agree_all checked",
    "~click agree_all",
    "~input agree_all",
    "~change agree_all",
    "change agree_all checked",
    "~change agree_all",
    "blur agree_all checked",
    "focusout agree_all checked",
    "~blur agree_all",
    "~focusout agree_all",
};

TEST_F(FormFillRoadTest, FillShowsThePageTheSameEventsInTheSameOrder) {
  auto tab = Open("shop.example.co.kr", "/join.html");
  ASSERT_NE(tab, nullptr);
  const auto& page = tab->page_session();
  Json::Value done;
  ASSERT_EQ(Evaluate(page, kRecordFillEvents, &done, kE2eTimeoutMs), "");
  std::shared_ptr<DevToolsSession> frame;
  ASSERT_EQ(StartOverlayClient(*tab, &frame), "");
  // The client page's own steps after its confirm button: the profile to
  // the add-on, then NotifyDone(0) (the fill).
  Json::Value notified;
  ASSERT_EQ(Evaluate(frame, R"((async () => {
  const target = kyxTarget(false);
  const info = await cvPost('/api/user_info', {userId: 'demo'});
  await cvCall(target, 'PutUserInfo', JSON.stringify(info));
  cvCall(target, 'NotifyDone', 0).catch(() => {});
  return true;
})())",
                     &notified, kE2eTimeoutMs),
            "");
  // The last control's blur (the check box) ends the fill.
  ASSERT_EQ(
      WaitForCondition(page, "window.__fillEvents.includes('~blur agree_all')",
                       clock(), kE2eTimeoutMs),
      "");
  Json::Value events;
  ASSERT_EQ(Evaluate(page, "window.__fillEvents", &events, kE2eTimeoutMs), "");
  std::vector<std::string> seen;
  for (const Json::Value& event : events) seen.push_back(event.asString());
  const std::vector<std::string> expected(std::begin(kShopFillEvents),
                                          std::end(kShopFillEvents));
  std::string listing;
  for (const std::string& line : seen) listing += "    \"" + line + "\",\n";
  EXPECT_EQ(seen, expected) << listing;
  EXPECT_EQ(harness().CloseTab(tab), "");
}

TEST_F(FormFillRoadTest, PartnerRoadGoesThroughTheFloatingPopup) {
  // The partner's button opens the partner client page in a floating
  // popup window; the page reaches the add-on through the window's
  // external object, learns the page's channel code, hands over the
  // profile, NotifyDone(0) ends the client, and the page closes its popup.
  // (A channel line's one field record anchors the button; the profile
  // keys fill only the named fields of full field lists.)
  static const struct {
    const char* host;
    const char* path;
    const char* channel;
    double left, top;  // where the button stands
  } kCases[] = {
      {"pay.example.com", "/partner/form.html", "_ZZ13000001", 0, 0},
      {"club.example.com", "/partner/join.html", "_ZZ13000002", 16, 96},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.host) + c.path);
    auto tab = Open(c.host, c.path);
    ASSERT_NE(tab, nullptr);
    const auto& page = tab->page_session();
    ASSERT_EQ(WaitForButtonAt(page, c.left, c.top), "");
    ASSERT_EQ(ClickStart(*tab, kPartnerStart), "");
    std::string error;
    auto popup =
        WaitForTargetSession(harness().chromium(), kPartnerPage,
                             TargetKind::kPage, clock(), kE2eTimeoutMs, &error);
    ASSERT_NE(popup, nullptr) << error;
    ASSERT_EQ(WaitForCondition(popup, kClientReady, clock(), kE2eTimeoutMs), "")
        << Status(popup);
    Json::Value codes;
    ASSERT_EQ(Evaluate(popup, "document.getElementById('codes').textContent",
                       &codes, kE2eTimeoutMs),
              "");
    EXPECT_NE(codes.asString().find(c.channel), std::string::npos)
        << codes.asString();
    EXPECT_EQ(SaveScreenshot(popup, std::string("partner_popup_") + c.host,
                             kE2eTimeoutMs),
              "");
    ASSERT_EQ(ClickSelector(popup, "#confirm", clock(), kE2eTimeoutMs), "");
    EXPECT_EQ(WaitForTargetGone(harness().chromium(), kPartnerPage, clock(),
                                kE2eTimeoutMs),
              "");
    // The page and its button stay; the add-on serves the next start.
    EXPECT_EQ(
        WaitForSelector(page, kPartnerStart, true, clock(), kE2eTimeoutMs), "");
    EXPECT_EQ(harness().CloseTab(tab), "");
  }
}

// Calls every member that only the service's pages may use, in the
// calling page, and answers {member: answer, errors: [...]}; a call that
// rejects answers "rejected".
constexpr char kServiceOnlyCalls[] = R"((async () => {
  const k = window.kyxbho;
  if (!k) return 'no script object';
  const errors = [];
  window.addEventListener('error', (e) => errors.push(e.message));
  window.addEventListener('unhandledrejection',
                          (e) => errors.push(String(e.reason)));
  const calls = [
    ['GetClientId'], ['GetClientVersion'], ['GetSiteCode'], ['GetSubCode'],
    ['GetChannelCode'], ['GetServiceCode'], ['GetCtgCode'], ['GetPhoneNo'],
    ['InitCrypto'], ['EncryptText', '홍길동'], ['DecryptText', '00'],
    ['PutProperty', 'k', 'v'], ['GetProperty', 'k'], ['ClearProperty'],
    ['PutUserInfo', JSON.stringify({name: '침입자', email: 'x@example.net'})],
    ['NotifyDone', 0], ['ResizeWindow', 10, 10], ['PopupResize', 10, 10],
    ['PopupNewWindow', 'http://shop.example.co.kr/join.html'],
    ['PopupClose'], ['PopupNavigate', 'http://shop.example.co.kr/'],
    ['PopupTitleMargin', 1], ['PopupMouseWheelEnable', 1],
    ['DocumentEventHandlerClose'],
  ];
  const out = {};
  for (const [name, ...args] of calls) {
    try {
      const value = await k[name](...args);
      out[name] = value === undefined ? null : value;
    } catch (e) {
      out[name] = 'rejected';
    }
  }
  out.errors = errors;
  return out;
})())";

// Checks that every service-only member answered nothing to `session`'s
// page and that no script error escaped.
void ExpectRefused(const std::shared_ptr<DevToolsSession>& session) {
  Json::Value answers;
  ASSERT_EQ(Evaluate(session, kServiceOnlyCalls, &answers, kE2eTimeoutMs), "");
  ASSERT_TRUE(answers.isObject()) << answers.toStyledString();
  for (const std::string& name : answers.getMemberNames()) {
    if (name == "errors") continue;
    const Json::Value& answer = answers[name];
    EXPECT_TRUE(answer.isNull() || answer == "" || answer == "rejected")
        << name << ": " << answer.toStyledString();
  }
  EXPECT_EQ(answers["errors"].size(), 0u) << answers["errors"].toStyledString();
}

// True when any text field of the session's page holds a value or any box
// is checked.
bool AnythingFilled(const std::shared_ptr<DevToolsSession>& session) {
  Json::Value filled;
  EXPECT_EQ(Evaluate(session,
                     "[...document.querySelectorAll('input')].some((e) => "
                     "(e.type === 'checkbox' || e.type === 'radio') ? "
                     "e.checked : (e.type !== 'submit' && e.value !== ''))",
                     &filled, kE2eTimeoutMs),
            "");
  return filled.asBool();
}

TEST_F(FormFillRoadTest, PageOfAnotherHostGetsNothingFromTheScriptObject) {
  auto tab = Open("shop.example.co.kr", "/join.html");
  ASSERT_NE(tab, nullptr);
  const auto& page = tab->page_session();
  ASSERT_EQ(
      WaitForSelector(page, "#kyx_start_button", true, clock(), kE2eTimeoutMs),
      "");
  // The object is published right after the button is placed.
  ASSERT_EQ(harness().SyncTab(*tab), "");
  // Called by the demo page itself: each answers nothing.
  ExpectRefused(page);
  EXPECT_FALSE(AnythingFilled(page));
  EXPECT_EQ(harness().CloseTab(tab), "");
}

// A frame added to a loaded page: the end of its load is the tab's
// DownloadComplete, where the add-on places the frame's button.
TEST_F(FormFillRoadTest, FrameOfAnotherSiteGetsNothingFromTheScriptObject) {
  // The framed site's field list is fetched once by a visit of its own:
  // a frame whose list is still on its way gets its button only at a
  // later look (a change of its document), which this page never makes.
  {
    auto visit = Open("market.example.kr", "/signup/form.html");
    ASSERT_NE(visit, nullptr);
    ASSERT_EQ(WaitForSelector(visit->page_session(), kButton, true, clock(),
                              kE2eTimeoutMs),
              "");
    ASSERT_EQ(harness().CloseTab(visit), "");
  }
  auto tab = Open("shop.example.co.kr", "/join.html");
  ASSERT_NE(tab, nullptr);
  const auto& page = tab->page_session();
  // A signup page of another site in a frame of this one: it runs in a
  // process of its own and gets its own button and script object.
  const std::string frame_url =
      E2eHarness::DemoUrl("market.example.kr", "/signup/form.html");
  Json::Value ignored;
  ASSERT_EQ(Evaluate(page,
                     "(() => { const f = document.createElement('iframe');"
                     " f.src = " +
                         JsString(frame_url) +
                         "; f.width = 600; f.height = 400;"
                         " document.body.appendChild(f); return true; })()",
                     &ignored, kE2eTimeoutMs),
            "");
  std::string error;
  auto frame =
      WaitForTargetSession(harness().chromium(), "market.example.kr",
                           TargetKind::kFrame, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(frame, nullptr) << error;
  ASSERT_EQ(
      WaitForSelector(frame, "#kyx_start_button", true, clock(), kE2eTimeoutMs),
      "");
  ASSERT_EQ(harness().SyncTab(*tab), "");
  ExpectRefused(frame);
  EXPECT_FALSE(AnythingFilled(frame));
  EXPECT_FALSE(AnythingFilled(page));
  EXPECT_EQ(harness().CloseTab(tab), "");
}

// A same-document navigation changes the page's address but not its
// document: the site's script moves the address before the start button is
// pressed, and the user hides the overlay with its close link ("#") before
// confirming in the service page. The page still reports its channel and
// is still filled.
TEST_F(FormFillRoadTest, SameDocumentNavigationsKeepThePageServed) {
  static const struct {
    const char* name;
    const char* script;   // the site's own navigation before the start
    const char* address;  // the page's address after the close link
  } kCases[] = {
      {"hash", "location.hash = 'agree'",
       "http://shop.example.co.kr/join.html#"},
      {"push_state", "history.pushState(null, '', '/join.html?step=2')",
       "http://shop.example.co.kr/join.html?step=2#"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto tab = Open("shop.example.co.kr", "/join.html");
    ASSERT_NE(tab, nullptr);
    const auto& page = tab->page_session();
    ASSERT_EQ(WaitForSelector(page, kOwnStart, true, clock(), kE2eTimeoutMs),
              "");
    Json::Value ignored;
    ASSERT_EQ(Evaluate(page, std::string(c.script) + ", true", &ignored,
                       kE2eTimeoutMs),
              "");
    std::shared_ptr<DevToolsSession> frame;
    ASSERT_EQ(StartOverlayClient(*tab, &frame), "");
    Json::Value codes;
    ASSERT_EQ(Evaluate(frame, "document.getElementById('codes').textContent",
                       &codes, kE2eTimeoutMs),
              "");
    EXPECT_NE(codes.asString().find("AA00000027"), std::string::npos)
        << codes.asString();

    // The user hides the overlay with its close link.
    ASSERT_EQ(ClickSelector(page, "#kyx_client_main > a[href='#']", clock(),
                            kE2eTimeoutMs),
              "");
    ASSERT_EQ(WaitForCondition(page,
                               "location.href === " + JsString(c.address) +
                                   " && document.getElementById("
                                   "'kyx_client_main').style.display === "
                                   "'none'",
                               clock(), kE2eTimeoutMs),
              "");
    Json::Value channel;
    ASSERT_EQ(Evaluate(frame, "cvCall(kyxTarget(null), 'GetChannelCode')",
                       &channel, kE2eTimeoutMs),
              "");
    EXPECT_EQ(channel.asString(), "AA00000027");

    // The service page's confirmation (its frame is hidden now).
    ASSERT_EQ(
        Evaluate(frame, "document.getElementById('confirm').click(), true",
                 &ignored, kE2eTimeoutMs),
        "");
    ASSERT_EQ(WaitForSelector(page, "#kyx_client_main", false, clock(),
                              kE2eTimeoutMs),
              "")
        << Status(frame);
    for (const FieldExpectation& field :
         {FieldExpectation{"#user_name", "value", "\"홍길동\"", nullptr},
          FieldExpectation{"[name=tel2]", "value", "\"1234\"", nullptr},
          FieldExpectation{"#gender_m", "checked", "true", nullptr}}) {
      EXPECT_EQ(ReadProperty(page, field), field.expected) << field.selector;
    }
    EXPECT_EQ(harness().CloseTab(tab), "");
  }
}

TEST_F(FormFillRoadTest, NavigatingAwayFromAnOpenOverlayAndClosingTheTab) {
  auto tab = Open("shop.example.co.kr", "/join.html");
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(ClickStart(*tab, kOwnStart), "");
  std::string error;
  auto frame =
      WaitForTargetSession(harness().chromium(), kOverlayPage,
                           TargetKind::kFrame, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(frame, nullptr) << error;
  ASSERT_EQ(WaitForCondition(frame, kClientReady, clock(), kE2eTimeoutMs), "");

  // Away while the overlay is open: its frame goes, the next page gets its
  // own button from the same add-on.
  ASSERT_EQ(harness().Navigate(*tab, E2eHarness::DemoUrl("market.example.kr",
                                                         "/signup/form.html")),
            "");
  EXPECT_EQ(WaitForTargetGone(harness().chromium(), kOverlayPage, clock(),
                              kE2eTimeoutMs),
            "");
  EXPECT_EQ(WaitForSelector(tab->page_session(), "#kyx_start_button", true,
                            clock(), kE2eTimeoutMs),
            "");

  // Closing the tab with the overlay open again ends its add-ons.
  ASSERT_EQ(ClickStart(*tab, kOwnStart), "");
  frame =
      WaitForTargetSession(harness().chromium(), kOverlayPage,
                           TargetKind::kFrame, clock(), kE2eTimeoutMs, &error);
  ASSERT_NE(frame, nullptr) << error;
  EXPECT_EQ(harness().CloseTab(tab), "");
  tab.reset();

  // The host keeps working.
  auto next = Open("shop.example.co.kr", "/join.html");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(WaitForSelector(next->page_session(), "#kyx_start_button", true,
                            clock(), kE2eTimeoutMs),
            "");
  EXPECT_EQ(harness().CloseTab(next), "");
}

}  // namespace
}  // namespace corvane
