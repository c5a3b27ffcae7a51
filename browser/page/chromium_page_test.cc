// The page model on real headless Chromium: bulk reads, writes through the
// platform's setters, events in both directions, change notifications and
// keystrokes.
#include <gtest/gtest.h>

#include <string>

#include "browser/page/chromium_page_test_support.h"

namespace corvane {
namespace {

std::string ManyInputs(int count) {
  std::string html = "<!doctype html><html><body><form id=f>";
  for (int i = 0; i < count; ++i) {
    html += "<input id=i" + std::to_string(i) + " name=n" + std::to_string(i) +
            " class='c" + std::to_string(i % 7) + "'" +
            (i % 3 == 0 ? " autocomplete=off" : "") +
            (i % 5 == 0 ? " type=password" : "") + ">";
  }
  html += "</form></body></html>";
  return html;
}

TEST_F(ChromiumPageTest, BatchedReadOfTwoThousandElementsMatchesSingleReads) {
  ASSERT_TRUE(Load("/many.html", ManyInputs(2000)));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_TRUE(document);
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  std::vector<ElementSummary> rows;
  ASSERT_EQ(all->ReadSummaries({u"autocomplete", u"missing"}, &rows), S_OK);
  // html, head, body, form and the inputs.
  ASSERT_EQ(rows.size(), 2004u);
  int32_t length = 0;
  ASSERT_EQ(all->get_length(&length), S_OK);
  EXPECT_EQ(length, 2004);

  EXPECT_EQ(rows[0].tag_name, Bstr(u"HTML"));
  EXPECT_TRUE(rows[0].type.is_null());
  EXPECT_TRUE(rows[0].name.is_null());
  EXPECT_EQ(rows[0].id, Bstr(u""));
  EXPECT_EQ(rows[3].id, Bstr(u"f"));
  // The single reads below ask the page, not what the read just told.
  PumpMessages(loop_);
  for (size_t index : {4u, 5u, 9u, 2003u}) {
    SCOPED_TRACE(index);
    const ElementSummary& row = rows[index];
    ComPtr<IHtmlElement> element = row.element;
    Bstr tag, id, class_name, name, type, autocomplete, missing;
    element->get_tagName(&tag);
    element->get_id(&id);
    element->get_className(&class_name);
    element->getAttribute(u"name", &name);
    element.As<IHtmlInputElement>()->get_type(&type);
    element->getAttribute(u"autocomplete", &autocomplete);
    element->getAttribute(u"missing", &missing);
    EXPECT_EQ(row.tag_name, tag);
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.class_name, class_name);
    EXPECT_EQ(row.name, name);
    EXPECT_EQ(row.type, type);
    EXPECT_EQ(row.extra[0], autocomplete);
    EXPECT_EQ(row.extra[1], missing);
    EXPECT_TRUE(missing.is_null());
    // One object per element, however it was reached.
    EXPECT_TRUE(IsSameObject(element, ById(document.get(), id.view())));
  }
  EXPECT_EQ(rows[4].type, Bstr(u"password"));
  EXPECT_EQ(rows[5].type, Bstr(u"text"));
  EXPECT_EQ(rows[4].extra[0], Bstr(u"off"));
  EXPECT_TRUE(rows[5].extra[0].is_null());
}

// Empty texts stay apart from missing ones, and elements reached before
// the read (handles out of page order) are the same objects in its rows.
TEST_F(ChromiumPageTest, SummaryRowsKeepEmptyTextsAndEarlierHandles) {
  ASSERT_TRUE(Load("/texts.html",
                   "<!doctype html><html><body>"
                   "<input id=a name='' data-k='' class=''>"
                   "<div></div><select id=s name=s multiple></select>"
                   "<button id=b data-k=x>go</button>"
                   "<input id=z type=checkbox>"
                   "<p id=q data-k='이름 \"a\\b\" 😀'></p></body></html>"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_TRUE(document);
  // Handles for the last elements first.
  ComPtr<IHtmlElement> z = ById(document.get(), u"z");
  ComPtr<IHtmlElement> b = ById(document.get(), u"b");
  ASSERT_TRUE(z && b);
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  std::vector<ElementSummary> rows;
  ASSERT_EQ(all->ReadSummaries({u"data-k"}, &rows), S_OK);
  ASSERT_EQ(rows.size(), 9u);  // html, head, body and six

  static const struct {
    size_t row;
    const char16_t* tag;
    const char16_t* id;
    const char16_t* name;  // null: missing
    const char16_t* type;  // null: none
    const char16_t* data_k;
  } kCases[] = {
      {3, u"INPUT", u"a", u"", u"text", u""},
      {4, u"DIV", u"", nullptr, nullptr, nullptr},
      {5, u"SELECT", u"s", u"s", u"select-multiple", nullptr},
      {6, u"BUTTON", u"b", nullptr, u"submit", u"x"},
      {7, u"INPUT", u"z", nullptr, u"checkbox", nullptr},
      // Texts with quotes, a backslash, Hangul and a character beyond the
      // 16-bit range come through the rows' JSON as they are.
      {8, u"P", u"q", nullptr, nullptr, u"이름 \"a\\b\" 😀"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    const ElementSummary& row = rows[c.row];
    EXPECT_EQ(row.tag_name, Bstr(c.tag));
    EXPECT_EQ(row.id, Bstr(c.id));
    EXPECT_EQ(row.class_name, Bstr(u""));
    EXPECT_EQ(row.name, c.name ? Bstr(c.name) : Bstr::Null());
    EXPECT_EQ(row.type, c.type ? Bstr(c.type) : Bstr::Null());
    ASSERT_EQ(row.extra.size(), 1u);
    EXPECT_EQ(row.extra[0], c.data_k ? Bstr(c.data_k) : Bstr::Null());
  }
  EXPECT_TRUE(IsSameObject(rows[6].element, b));
  EXPECT_TRUE(IsSameObject(rows[7].element, z));
  EXPECT_TRUE(IsSameObject(rows[3].element, ById(document.get(), u"a")));
}

// What a search may match, as the add-ons match the rows: id, name or an
// extra attribute equal to one of the texts, or a class name containing one.
bool MayMatch(const ElementSummary& row,
              const std::vector<std::u16string>& wanted) {
  for (const std::u16string& text : wanted) {
    if (row.id.view() == text ||
        row.class_name.view().find(text) != std::u16string_view::npos) {
      return true;
    }
    if (!row.name.is_null() && row.name.view() == text) return true;
    for (const Bstr& extra : row.extra) {
      if (!extra.is_null() && extra.view() == text) return true;
    }
  }
  return false;
}

// A read narrowed for a search keeps, in order and with the same texts,
// every row the search can match, however its texts and attributes are
// written; texts a selector cannot look for get every row.
TEST_F(ChromiumPageTest, NarrowedSummaryReadKeepsEveryRowASearchCanMatch) {
  std::string html =
      "<!doctype html><html><body><form id=f>"
      "<input id='q\"b\\c' name=n1>"
      "<p class='x  y' id=p1></p><p class='k\tl' id=p2></p>"
      "<input type=Radio data-k=Radio id=r1><input type=radio id=r2>"
      "<b title='a\nb' id=t1></b><i data-k='이름 😀' id=h1></i>"
      "<svg id=v1 viewBox='0 0 1 1'></svg>"
      "<span id=ns></span><span id=nul></span><span id=sur></span>";
  for (int i = 0; i < 300; ++i) {
    html += "<div class=row" + std::to_string(i) + "><input name=m" +
            std::to_string(i) + "></div>";
  }
  html += "</form></body></html>";
  ASSERT_TRUE(Load("/narrow.html", html));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_TRUE(document);
  // Attributes only a script can write: one in a namespace, texts with a
  // NUL and with a lone surrogate.
  ASSERT_EQ(Eval(document.get(),
                 "(document.getElementById('ns').setAttributeNS("
                 "'urn:x', 'data-k', 'spaced'), "
                 "document.getElementById('nul').setAttribute("
                 "'data-k', 'a\\u0000b'), "
                 "document.getElementById('sur').setAttribute("
                 "'data-k', 'c\\ud800'), 1)"),
            "1");
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);

  static const struct {
    const char* name;
    std::vector<std::u16string> extra;
    std::vector<std::u16string> wanted;
    bool narrowed;  // fewer rows than the whole document
  } kCases[] = {
      {"quote and backslash in an id", {}, {u"q\"b\\c"}, true},
      {"class parts and substrings", {}, {u"y", u"k", u"row12"}, true},
      {"an attribute HTML compares without case",
       {u"type", u"data-k"},
       {u"Radio"},
       true},
      {"newline, Hangul and beyond 16 bits",
       {u"title", u"data-k"},
       {u"a\nb", u"이름 😀"},
       true},
      {"a mixed-case attribute name of an SVG element",
       {u"viewBox"},
       {u"0 0 1 1"},
       true},
      {"an attribute in a namespace", {u"data-k"}, {u"spaced"}, true},
      {"a name in the form's descendants", {}, {u"m299", u"n1"}, true},
      {"a NUL: every row",
       {u"data-k"},
       {u"a", std::u16string(u"a\0b", 3)},
       false},
      {"U+FFFD, as the host reads a lone surrogate of the page: every row",
       {u"data-k"},
       {u"c\uFFFD"},
       false},
      {"an attribute name with a colon: every row",
       {u"xlink:href"},
       {u"x"},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<ElementSummary> every;
    std::vector<ElementSummary> narrow;
    ASSERT_EQ(all->ReadSummaries(c.extra, &every), S_OK);
    ASSERT_EQ(all->ReadSummariesFor(c.extra, c.wanted, &narrow), S_OK);
    EXPECT_EQ(narrow.size() < every.size(), c.narrowed);
    size_t at = 0;
    size_t matches = 0;
    for (const ElementSummary& row : every) {
      if (!MayMatch(row, c.wanted)) continue;
      ++matches;
      while (at < narrow.size() &&
             !IsSameObject(narrow[at].element, row.element)) {
        ++at;
      }
      ASSERT_LT(at, narrow.size()) << ToUtf8(row.id.view());
      EXPECT_EQ(narrow[at].id, row.id);
      EXPECT_EQ(narrow[at].class_name, row.class_name);
      EXPECT_EQ(narrow[at].name, row.name);
      EXPECT_EQ(narrow[at].type, row.type);
      EXPECT_EQ(narrow[at].extra, row.extra);
    }
    EXPECT_GT(matches, 0u);
  }
  // A search for more texts than one query takes reads every row.
  std::vector<std::u16string> many;
  for (int i = 0; i < 200; ++i)
    many.push_back(u"m" + ToWide(std::to_string(i)));
  std::vector<ElementSummary> every;
  std::vector<ElementSummary> narrow;
  ASSERT_EQ(all->ReadSummaries({}, &every), S_OK);
  ASSERT_EQ(all->ReadSummariesFor({}, many, &narrow), S_OK);
  EXPECT_EQ(narrow.size(), every.size());
  // An element's descendants narrow the same way.
  ComPtr<IHtmlElementCollection> in_form;
  ComPtr<IHtmlElement> form = ById(document.get(), u"f");
  ASSERT_TRUE(form);
  ASSERT_EQ(form->get_all(&in_form), S_OK);
  std::vector<ElementSummary> rows;
  ASSERT_EQ(in_form->ReadSummariesFor({}, {u"m299"}, &rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, Bstr(u"m299"));
  EXPECT_EQ(all->ReadSummariesFor({}, {u"a", u""}, &rows), E_INVALIDARG);
}

// The control types a summary read tells answer get_type without a call
// for the rest of the host's task; a change the host makes, or the tab's
// next task, ends that, so a type changed since is read from the page.
TEST_F(ChromiumPageTest, SummaryTypesAnswerTypeReadsUntilTheHostsNextTask) {
  ASSERT_TRUE(Load("/types.html", ManyInputs(20)));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_TRUE(document);
  std::shared_ptr<FrameDocument> state =
      tab_->DocumentOfFrame(tab_->top_frame_id());
  ASSERT_TRUE(state);
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  const auto input = [&](std::u16string_view id) {
    return ById(document.get(), id).As<IHtmlInputElement>();
  };
  const auto type_of = [](const ComPtr<IHtmlInputElement>& element) {
    Bstr type;
    return element && element->get_type(&type) == S_OK ? ToUtf8(type.view())
                                                       : "(failed)";
  };
  const auto read = [&] {
    std::vector<ElementSummary> rows;
    return all->ReadSummaries({}, &rows) == S_OK && rows.size() == 24;
  };
  // A change the page makes by itself, unknown to the host.
  const auto page_sets_type = [&](const char* id, const char* type) {
    Json::Value params(Json::objectValue);
    params["expression"] = std::string("document.getElementById('") + id +
                           "').type = '" + type + "'";
    return tab_->page_session()->Call("Runtime.evaluate", params).ok();
  };
  ComPtr<IHtmlInputElement> i0 = input(u"i0");
  ComPtr<IHtmlInputElement> i1 = input(u"i1");
  ASSERT_TRUE(i0 && i1);

  ASSERT_TRUE(read());
  uint64_t calls = state->call_count();
  EXPECT_EQ(type_of(i0), "password");
  EXPECT_EQ(type_of(i1), "text");
  EXPECT_EQ(state->call_count(), calls);

  // Within the task the types stay as read; the next task reads the page.
  ASSERT_TRUE(page_sets_type("i1", "tel"));
  EXPECT_EQ(type_of(i1), "text");
  PumpMessages(loop_);
  calls = state->call_count();
  EXPECT_EQ(type_of(i1), "tel");
  EXPECT_EQ(state->call_count(), calls + 1);

  // A change by the host ends the snapshot at once: through an element...
  ASSERT_TRUE(read());
  ASSERT_EQ(ById(document.get(), u"i1")->setAttribute(u"type", u"checkbox"),
            S_OK);
  EXPECT_EQ(type_of(i1), "checkbox");
  // ...or through script run in the page.
  ASSERT_TRUE(read());
  ASSERT_EQ(Eval(document.get(),
                 "(document.getElementById('i0').type = "
                 "'radio', 1)"),
            "1");
  EXPECT_EQ(type_of(i0), "radio");

  // A kept read (the page unchanged) starts a snapshot as a fresh one does.
  ASSERT_TRUE(read());
  PumpMessages(loop_);
  ASSERT_TRUE(read());
  calls = state->call_count();
  EXPECT_EQ(type_of(i0), "radio");
  EXPECT_EQ(state->call_count(), calls);
}

// A whole-page read is kept while the page's shape is unchanged; every kind
// of change the page can make must show in the next read.
TEST_F(ChromiumPageTest, KeptSummaryReadFollowsEveryPageChange) {
  ASSERT_TRUE(Load("/kept.html", ManyInputs(20)));
  ComPtr<IHtmlDocument> document = TopDocument();
  ASSERT_TRUE(document);
  ComPtr<IHtmlElementCollection> all;
  ASSERT_EQ(document->get_all(&all), S_OK);
  const auto read = [&](std::vector<ElementSummary>* rows) {
    ASSERT_EQ(all->ReadSummaries({u"data-k"}, rows), S_OK);
  };
  const auto row_of = [](const std::vector<ElementSummary>& rows,
                         std::u16string_view id) -> const ElementSummary* {
    for (const ElementSummary& row : rows) {
      if (row.id.view() == id) return &row;
    }
    return nullptr;
  };
  std::vector<ElementSummary> first, again;
  read(&first);
  read(&again);
  ASSERT_EQ(first.size(), again.size());
  EXPECT_TRUE(IsSameObject(first[5].element, again[5].element));

  static const struct {
    const char* change;  // page script
    const char16_t* id;  // the row to look at afterwards ("" none)
    const char16_t* name;
    const char16_t* type;
    const char16_t* extra;
    int added;  // rows more than before
  } kCases[] = {
      {"document.getElementById('i1').setAttribute('name', 'renamed')", u"i1",
       u"renamed", u"text", nullptr, 0},
      {"document.getElementById('i2').id = 'moved'", u"moved", u"n2", u"text",
       nullptr, 0},
      {"document.getElementById('i3').type = 'tel'", u"i3", u"n3", u"tel",
       nullptr, 0},
      {"document.getElementById('i4').dataset.k = 'v'", u"i4", u"n4", u"text",
       u"v", 0},
      {"document.getElementById('f').insertAdjacentHTML('beforeend', "
       "'<input id=late name=l>')",
       u"late", u"l", u"text", nullptr, 1},
      {"document.getElementById('i6').remove()", u"", nullptr, nullptr, nullptr,
       -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.change);
    std::vector<ElementSummary> before, after;
    read(&before);
    ASSERT_NE(Eval(document.get(), "(" + std::string(c.change) + ", 1)"), "");
    read(&after);
    EXPECT_EQ(static_cast<int>(after.size()),
              static_cast<int>(before.size()) + c.added);
    if (*c.id == u'\0') {
      EXPECT_EQ(row_of(after, u"i6"), nullptr);
      continue;
    }
    const ElementSummary* row = row_of(after, c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, Bstr(c.name));
    EXPECT_EQ(row->type, Bstr(c.type));
    if (c.extra) {
      EXPECT_EQ(row->extra[0], Bstr(c.extra));
    } else {
      EXPECT_TRUE(row->extra[0].is_null());
    }
  }
}

TEST_F(ChromiumPageTest, CollectionsAndTreeReads) {
  ASSERT_TRUE(Load("/tree.html", R"(<!doctype html><title>T</title><body>
    <form id=f action='/go' name=login><input id=a name=dup value=x>
    <select id=s><option value=1>One</option><option id=o2>  Two  words </option>
    </select></form><div id=d class='k l'><b name=dup>b</b></div>
    <button id=btn>Go</button></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  Bstr title, ready;
  document->get_title(&title);
  document->get_readyState(&ready);
  EXPECT_EQ(title, Bstr(u"T"));
  EXPECT_EQ(ready, Bstr(u"complete"));

  ComPtr<IHtmlElementCollection> all;
  document->get_all(&all);
  ComPtr<IUnknown> found;
  ASSERT_EQ(all->itemByName(u"dup", &found), S_OK);
  ComPtr<IHtmlElementCollection> both = found.As<IHtmlElementCollection>();
  ASSERT_TRUE(both);
  int32_t count = 0;
  both->get_length(&count);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(all->itemByName(u"d", &found), S_OK);
  EXPECT_TRUE(IsSameObject(found, ById(document.get(), u"d")));
  EXPECT_EQ(all->itemByName(u"none", &found), S_FALSE);

  ComPtr<IHtmlElement> select = ById(document.get(), u"s");
  ComPtr<IHtmlSelectElement> list = select.As<IHtmlSelectElement>();
  ASSERT_TRUE(list);
  EXPECT_FALSE(select.As<IHtmlInputElement>());
  int32_t options = 0, selected = -2;
  list->get_length(&options);
  list->get_selectedIndex(&selected);
  EXPECT_EQ(options, 2);
  EXPECT_EQ(selected, 0);
  ComPtr<IHtmlElement> second;
  ASSERT_EQ(list->item(1, &second), S_OK);
  Bstr text, value;
  second.As<IHtmlOptionElement>()->get_text(&text);
  second.As<IHtmlOptionElement>()->get_value(&value);
  EXPECT_EQ(text, Bstr(u"Two words"));
  EXPECT_EQ(value, Bstr(u"Two words"));
  EXPECT_EQ(list->put_selectedIndex(2), E_INVALIDARG);
  EXPECT_EQ(list->put_selectedIndex(1), S_OK);
  Bstr chosen;
  list->get_value(&chosen);
  EXPECT_EQ(chosen, Bstr(u"Two words"));

  ComPtr<IHtmlElement> input = ById(document.get(), u"a");
  ComPtr<IHtmlFormElement> form;
  ASSERT_EQ(input.As<IHtmlInputElement>()->get_form(&form), S_OK);
  EXPECT_TRUE(IsSameObject(form, ById(document.get(), u"f")));
  Bstr action;
  form->get_action(&action);
  EXPECT_EQ(action, Bstr(u"/go"));
  ComPtr<IHtmlElement> parent;
  ASSERT_EQ(input->get_parentElement(&parent), S_OK);
  EXPECT_TRUE(IsSameObject(parent, form));
  Bstr button_type;
  ComPtr<IHtmlButtonElement> button =
      ById(document.get(), u"btn").As<IHtmlButtonElement>();
  ASSERT_TRUE(button);
  button->get_type(&button_type);
  EXPECT_EQ(button_type, Bstr(u"submit"));

  ComPtr<IHtmlElement> div = ById(document.get(), u"d");
  EXPECT_EQ(div->insertAdjacentHTML(u"BeforeEnd", u"<i id=added>new</i>"),
            S_OK);
  EXPECT_TRUE(ById(document.get(), u"added"));
  EXPECT_EQ(div->insertAdjacentHTML(u"inside", u"<i></i>"), E_INVALIDARG);
  ComPtr<IHtmlElement> removed;
  EXPECT_EQ(div->removeChild(input.get(), &removed), E_INVALIDARG);
  EXPECT_EQ(div->removeChild(ById(document.get(), u"added").get(), &removed),
            S_OK);
  EXPECT_FALSE(ById(document.get(), u"added"));

  ComPtr<IHtmlStyle> style;
  ASSERT_EQ(div->get_style(&style), S_OK);
  style->put_posLeft(12.5);
  style->put_width(Variant(int32_t{40}));
  style->setAttribute(u"position", u"absolute");
  double left = 0;
  Bstr width, position;
  style->get_posLeft(&left);
  style->get_width(&width);
  style->getAttribute(u"position", &position);
  EXPECT_EQ(left, 12.5);
  EXPECT_EQ(width, Bstr(u"40px"));
  EXPECT_EQ(position, Bstr(u"absolute"));
  int32_t offset_width = 0;
  div->get_offsetWidth(&offset_width);
  EXPECT_EQ(offset_width, 40);
}

TEST_F(ChromiumPageTest, WriteThroughNativeSetterLooksLikeTheUsersToThePage) {
  // The page wraps the value property of its input the way script
  // frameworks track values: a write through the element's own property
  // is recorded, so only a change that bypassed it counts as the user's.
  ASSERT_TRUE(Load("/tracked.html", R"(<!doctype html><body>
    <input id=name><input type=radio name=g id=r1 checked>
    <input type=radio name=g id=r2>
    <script>
      const input = document.getElementById('name');
      const proto = Object.getOwnPropertyDescriptor(
          HTMLInputElement.prototype, 'value');
      let tracked = '';
      Object.defineProperty(input, 'value', {
        get() { return proto.get.call(this); },
        set(v) { tracked = v; proto.set.call(this, v); },
      });
      window.log = [];
      input.addEventListener('change', () => {
        log.push((input.value !== tracked ? 'user:' : 'script:') + input.value);
      });
    </script></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IHtmlElement> input = ById(document.get(), u"name");
  ASSERT_EQ(input.As<IHtmlInputElement>()->put_value(u"홍길동"), S_OK);
  ASSERT_EQ(FireHtmlEvent(document.get(), input.get(), u"change", true, true),
            S_OK);
  EXPECT_EQ(Eval(document.get(), "log"), R"(["user:홍길동"])");
  Bstr value;
  input.As<IHtmlInputElement>()->get_value(&value);
  EXPECT_EQ(value, Bstr(u"홍길동"));

  ComPtr<IHtmlInputElement> first =
      ById(document.get(), u"r1").As<IHtmlInputElement>();
  ComPtr<IHtmlInputElement> second =
      ById(document.get(), u"r2").As<IHtmlInputElement>();
  ASSERT_TRUE(first && second);
  ASSERT_EQ(second->put_checked(true), S_OK);
  bool first_checked = true;
  first->get_checked(&first_checked);
  EXPECT_FALSE(first_checked);
}

// The browser sometimes makes the page script's world for a new document
// without running the script there; the host puts it in at its first call.
TEST_F(ChromiumPageTest, AWorldMadeWithoutThePageScriptGetsItFromTheHost) {
  ASSERT_TRUE(
      Load("/bare.html", "<!doctype html><body><input id=a value=x></body>"));
  std::shared_ptr<FrameDocument> state =
      tab_->DocumentOfFrame(tab_->top_frame_id());
  ASSERT_TRUE(state);
  // The page script's world as the browser left it: without the script.
  Json::Value params(Json::objectValue);
  params["expression"] = "delete globalThis.corvanePage";
  params["contextId"] = state->contexts().page_world;
  ASSERT_TRUE(tab_->page_session()->Call("Runtime.evaluate", params).ok());
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IHtmlElement> a = ById(document.get(), u"a");
  ASSERT_TRUE(a);
  Bstr value;
  ASSERT_EQ(a.As<IHtmlInputElement>()->get_value(&value), S_OK);
  EXPECT_EQ(value, Bstr(u"x"));
  // Put in once: the handles it gave stay the same objects.
  EXPECT_TRUE(IsSameObject(a, ById(document.get(), u"a")));
}

TEST_F(ChromiumPageTest, DispatchedEventReachesThePagesListeners) {
  ASSERT_TRUE(Load("/events.html", R"(<!doctype html><body>
    <div id=outer><span id=inner>x</span></div>
    <script>
      window.seen = [];
      document.getElementById('outer').addEventListener('custom', (e) => {
        seen.push(e.type + ':' + e.target.id + ':' + e.bubbles + ':' +
                  e.isTrusted);
        e.preventDefault();
      });
    </script></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IDocumentEvent> factory = document.As<IDocumentEvent>();
  ASSERT_TRUE(factory);
  EXPECT_FALSE(document.As<IHtmlDocument6>());
  ComPtr<IDomEvent> event;
  ASSERT_EQ(factory->createEvent(u"HTMLEvents", &event), S_OK);
  EXPECT_EQ(factory->createEvent(u"Nonsense", &event), E_INVALIDARG);
  ASSERT_EQ(factory->createEvent(u"HTMLEvents", &event), S_OK);
  event->initEvent(u"custom", true, true);
  bool not_cancelled = true;
  ComPtr<IHtmlElement> inner = ById(document.get(), u"inner");
  ASSERT_TRUE(inner);
  ASSERT_EQ(
      inner.As<IEventTarget>()->dispatchEvent(event.get(), &not_cancelled),
      S_OK);
  EXPECT_FALSE(not_cancelled);
  EXPECT_EQ(Eval(document.get(), "seen"), R"(["custom:inner:true:false"])");

  // fireEvent: bubbles and can be cancelled as well.
  ASSERT_EQ(inner->fireEvent(u"oncustom", &not_cancelled), S_OK);
  EXPECT_FALSE(not_cancelled);
}

// Records the host-side listener calls as "<type>@<current target id>".
class CListenerLog : public ComClass<CListenerLog, IDomEventListener> {
 public:
  void HandleEvent(IDomEvent* event) override {
    Bstr type, id;
    event->get_type(&type);
    ComPtr<IEventTarget> current;
    event->get_currentTarget(&current);
    if (ComPtr<IHtmlElement> element = current.As<IHtmlElement>()) {
      element->get_id(&id);
    } else if (current.As<IHtmlDocument>()) {
      id = Bstr(u"#document");
    }
    entries.push_back(ToUtf8(type.view()) + "@" + ToUtf8(id.view()));
  }
  std::vector<std::string> entries;
};

TEST_F(ChromiumPageTest, HostListenersHearPageEventsWhenTheTabPumps) {
  ASSERT_TRUE(Load("/listen.html", R"(<!doctype html><body>
    <button id=b onclick="window.clicked = (window.clicked || 0) + 1">b</button>
    </body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IHtmlElement> button = ById(document.get(), u"b");
  auto log = MakeComObject<CListenerLog>();
  ASSERT_EQ(
      button.As<IEventTarget>()->addEventListener(u"click", log.get(), false),
      S_OK);
  ASSERT_EQ(
      button.As<IEventTarget>()->addEventListener(u"click", log.get(), false),
      S_OK);  // the same listener twice is kept once
  ASSERT_EQ(
      document.As<IEventTarget>()->addEventListener(u"click", log.get(), true),
      S_OK);
  ASSERT_EQ(button->click(), S_OK);
  EXPECT_EQ(Eval(document.get(), "clicked"), "1");
  PumpMessages(loop_);
  EXPECT_EQ(log->entries,
            (std::vector<std::string>{"click@#document", "click@b"}));
  Variant handler;
  ASSERT_EQ(button->get_onclick(&handler), S_OK);
  EXPECT_TRUE(handler.AsDispatch());

  button.As<IEventTarget>()->removeEventListener(u"click", log.get(), false);
  log->entries.clear();
  button->click();
  PumpMessages(loop_);
  EXPECT_EQ(log->entries, (std::vector<std::string>{"click@#document"}));
}

TEST_F(ChromiumPageTest, ChangesReachTheDocumentSinkAsPropertyChanges) {
  ASSERT_TRUE(Load("/mutate.html", R"(<!doctype html><body>
    <div id=box></div><input id=field></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  auto changes = MakeComObject<CChangeLog>();
  uint32_t cookie = 0;
  ASSERT_EQ(document->Advise(changes.get(), &cookie), S_OK);

  // A change the page makes.
  Eval(document.get(),
       "document.getElementById('box').setAttribute('title', 't')");
  ASSERT_TRUE(PumpUntil([&] { return changes->Saw("box.title"); }));
  // A change of the tree.
  Eval(document.get(),
       "document.getElementById('box').appendChild(document.createElement('p')"
       ")");
  ASSERT_TRUE(PumpUntil([&] { return changes->Saw("box.innerHTML"); }));

  // The add-on's own write is reported by its next pump at the latest.
  changes->entries.clear();
  ComPtr<IHtmlElement> field = ById(document.get(), u"field");
  ASSERT_EQ(field.As<IHtmlInputElement>()->put_value(u"v"), S_OK);
  EXPECT_TRUE(changes->entries.empty());  // not inside the call
  PumpMessages(loop_);
  EXPECT_TRUE(changes->Saw("field.value"));

  ASSERT_EQ(document->Unadvise(cookie), S_OK);
  changes->entries.clear();
  field->setAttribute(u"title", u"later");
  PumpMessages(loop_);
  EXPECT_TRUE(changes->entries.empty());
}

TEST_F(ChromiumPageTest, PostedKeystrokesArriveAsTrustedKeyEvents) {
  ASSERT_TRUE(Load("/keys.html", R"(<!doctype html><body>
    <form id=f action="/submitted" method=post>
    <input id=field name=q></form>
    <script>
      window.keys = [];
      const field = document.getElementById('field');
      for (const type of ['keydown', 'keypress', 'keyup', 'input']) {
        field.addEventListener(type, (e) => keys.push(
            type + ':' + (e.keyCode || '') + ':' + e.isTrusted));
      }
    </script></body>)"));
  ComPtr<IHtmlDocument> document = TopDocument();
  ComPtr<IHtmlElement> field = ById(document.get(), u"field");
  ASSERT_EQ(field->focus(), S_OK);
  ComPtr<IHtmlElement> active;
  ASSERT_EQ(document->get_activeElement(&active), S_OK);
  EXPECT_TRUE(IsSameObject(active, field));

  const KeyMessage typed[] = {
      {KeyMessage::Kind::kKeyDown, 'A', 1},
      {KeyMessage::Kind::kChar, 'a', 1},
      {KeyMessage::Kind::kKeyUp, 'A', 1},
  };
  ASSERT_EQ(PostKeystrokes(browser_.get(), typed), S_OK);
  EXPECT_EQ(Eval(document.get(), "keys.length"), "0");  // not before the pump
  PumpMessages(loop_);
  EXPECT_EQ(
      Eval(document.get(), "keys"),
      R"(["keydown:65:true","keypress:97:true","input::true","keyup:65:true"])");
  Bstr value;
  field.As<IHtmlInputElement>()->get_value(&value);
  EXPECT_EQ(value, Bstr(u"a"));

  // Enter in the field submits its form, as a user's Enter does.
  server_.Serve("/submitted", HtmlPage("<title>done</title>"));
  const KeyMessage enter[] = {
      {KeyMessage::Kind::kKeyDown, kVkReturn, 1},
      {KeyMessage::Kind::kChar, kVkReturn, 1},
      {KeyMessage::Kind::kKeyUp, kVkReturn, 1},
  };
  events_->entries.clear();
  ASSERT_EQ(PostKeystrokes(browser_.get(), enter), S_OK);
  const std::string done = "DC " + UrlOn("top.test", "/submitted");
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& e : events_->entries) {
      if (e == done) return true;
    }
    return false;
  }));
  bool posted = false;
  for (const ServerRequest& request : server_.Requests()) {
    if (request.method == "POST" && request.body == "q=a") posted = true;
  }
  EXPECT_TRUE(posted);
}

}  // namespace
}  // namespace corvane
