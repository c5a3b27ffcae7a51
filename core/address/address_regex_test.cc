#include "core/address/address_regex.h"

#include <string>
#include <thread>
#include <vector>

#include "core/address/address_patterns.h"
#include "core/address/address_samples.h"
#include "core/text/text_case.h"
#include "core/text/text_convert.h"
#include "gtest/gtest.h"

namespace corvane {
namespace {

constexpr AddressPattern kPatterns[] = {AddressPattern::kKyx,
                                        AddressPattern::kVey};

std::string Describe(SearchOutcome outcome, const AddressSpans& spans) {
  switch (outcome) {
    case SearchOutcome::kNoMatch:
      return "no match";
    case SearchOutcome::kEngineFailure:
      return "engine failure";
    case SearchOutcome::kMatch:
      break;
  }
  std::string out = "match";
  for (const GroupSpan& g : spans) {
    out += g.matched ? " [" + std::to_string(g.begin) + "," +
                           std::to_string(g.end) + ")"
                     : " -";
  }
  return out;
}

std::string Search(AddressEngine engine, AddressPattern pattern,
                   std::u16string_view text) {
  AddressSpans spans;
  SearchOutcome outcome = GetAddressRegex(engine, pattern).Search(text, &spans);
  return Describe(outcome, spans);
}

TEST(AddressPatternTest, TextsAsWritten) {
  EXPECT_EQ(kKyxAddressPattern.size(), 116u);
  EXPECT_EQ(kVeyAddressPattern.size(), 132u);
  // The Boost engine treats form feed and U+0085 as ordinary characters by
  // swapping them out of the text; that is sound only while no pattern can
  // name them or a class holding them.
  for (std::string_view pattern : {kKyxAddressPattern, kVeyAddressPattern}) {
    for (std::string_view escape :
         {"\\f", "\\s", "\\S", "\\x", "\\u", "\\c", "\\v", "\\w", "\\W"}) {
      EXPECT_EQ(pattern.find(escape), std::string_view::npos) << escape;
    }
  }
}

TEST(AddressRegexTest, BothEnginesCompileEachPattern) {
  for (AddressEngine engine : {AddressEngine::kStd, AddressEngine::kBoost}) {
    for (AddressPattern pattern : kPatterns) {
      EXPECT_EQ(Search(engine, pattern, u""), "no match");
      EXPECT_NE(Search(engine, pattern, u"http://example.com/"), "no match");
    }
  }
}

// The whole sample table, lowered as each add-on lowers it and as given,
// plus texts that probe the engines' differences (line ends, surrogates).
std::vector<std::u16string> ComparisonTexts() {
  std::vector<std::u16string> texts;
  for (std::u16string_view s : kAddressSamples) {
    texts.emplace_back(s);
    texts.push_back(AsciiLower(s));
    texts.push_back(UnicodeLower(s));
  }
  const std::u16string kLineEnds[] = {
      u"\n",     u"\r",     u"\r\n",   u"\f", u"\v",
      u"\u0085", u"\u2028", u"\u2029", u"\t", std::u16string(1, u'\0')};
  for (const std::u16string& end : kLineEnds) {
    texts.push_back(u"http://example.com/a?b" + end + u"c");
    texts.push_back(u"http://example.com/a" + end + u"b?c" + end);
    texts.push_back(u"http://exa" + end + u"mple.com/a");
    texts.push_back(u"https://example.com:8" + end + u"0/a");
    texts.push_back(end + u"https://example.com/");
  }
  std::u16string lone_high = u"http://example.com/";
  lone_high.push_back(static_cast<char16_t>(0xD800));
  lone_high += u"?q";
  lone_high.push_back(static_cast<char16_t>(0xDFFF));
  texts.push_back(lone_high);
  texts.push_back(u"http://ex\U0001F600.com/\U0001F600?\U0001F600");
  return texts;
}

TEST(AddressRegexTest, EnginesGiveIdenticalGroups) {
  for (AddressPattern pattern : kPatterns) {
    for (const std::u16string& text : ComparisonTexts()) {
      SCOPED_TRACE(ToUtf8(text));
      EXPECT_EQ(Search(AddressEngine::kStd, pattern, text),
                Search(AddressEngine::kBoost, pattern, text));
    }
  }
}

// A very long address must neither crash nor lose its key with the engine
// the add-ons use. The comparison engine refuses it instead of overflowing
// its stack.
TEST(AddressRegexTest, LongAddress) {
  std::u16string text = u"https://www.example.com/" +
                        std::u16string(500000, u'p') + u"?" +
                        std::u16string(500000, u'q');
  AddressSpans spans;
  for (AddressPattern pattern : kPatterns) {
    ASSERT_EQ(
        GetAddressRegex(kProductionAddressEngine, pattern).Search(text, &spans),
        SearchOutcome::kMatch);
    EXPECT_EQ(spans[0].end, text.size());
    EXPECT_EQ(Search(AddressEngine::kStd, pattern, text), "engine failure");
  }
  // Hosts of many labels. Real hosts have at most 127; far beyond that
  // Boost runs out of its own (heap) backtracking space and gives up, which
  // reads as "no key" rather than a crash or a wrong key.
  static const struct {
    int labels;
    const char16_t* tail;
  } kHosts[] = {
      {1000, u"zz/"}, {1000, u"com/"}, {100000, u"zz/"}, {100000, u"com/"}};
  for (const auto& h : kHosts) {
    std::u16string host = u"http://";
    for (int i = 0; i < h.labels; ++i) host += u"abcdefgh.";
    host += h.tail;
    SCOPED_TRACE(std::to_string(h.labels) + " labels");
    SearchOutcome outcome =
        GetAddressRegex(kProductionAddressEngine, AddressPattern::kKyx)
            .Search(host, &spans);
    if (h.labels <= 1000) {
      EXPECT_EQ(outcome, h.tail[0] == u'c' ? SearchOutcome::kMatch
                                           : SearchOutcome::kNoMatch);
    }
    if (outcome == SearchOutcome::kMatch) {
      EXPECT_EQ(spans[kKyxDomain].end - spans[kKyxDomain].begin, 12u);
      EXPECT_EQ(spans[kKyxLabel].end, spans[kKyxDomain].begin);
    }
  }
}

// The compiled patterns are shared, read-only, by every thread.
TEST(AddressRegexTest, SearchesFromManyThreadsAgree) {
  std::vector<std::string> want;
  for (std::u16string_view s : kAddressSamples) {
    want.push_back(Search(kProductionAddressEngine, AddressPattern::kVey, s));
  }
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (size_t i = 0; i < std::size(kAddressSamples); ++i) {
          if (Search(kProductionAddressEngine, AddressPattern::kVey,
                     kAddressSamples[i]) != want[i]) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace corvane
