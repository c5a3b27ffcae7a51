/*
 * Converts RTF into runs of UTF-16 text, each with a bold and an italic flag. Reader walks the
 * data once: '{' saves the group state on a stack and '}' restores it, control words change that
 * state or emit characters, and plain bytes collect in bytes_ until something flushes them. A
 * flush decodes the bytes with the current font's code page, taken from the font table's
 * \fcharset, or else the document's \ansicpg. Text inside skipped destinations and the font table
 * is dropped.
 */
#include "updater/rtf_reader.h"

#include <cstdlib>
#include <map>
#include <string>

#include "core/text/text_convert.h"

namespace corvane {
namespace {

// One group's formatting; it is copied onto the stack at each '{', so a change made inside a group
// ends at its '}'.
struct GroupState {
  bool bold = false;
  bool italic = false;
  bool skip = false;  // inside a destination without text
  bool font_table = false;
  int uc = 1;  // fallback characters after \uN
  int font = -1;
};

// Code page of a font's \fcharset value.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 128:
      return 932;  // Shift JIS
    case 129:
      return 949;  // Hangul
    case 134:
      return 936;  // GB2312
    case 136:
      return 950;  // Big5
    case 161:
      return 1253;  // Greek
    case 162:
      return 1254;  // Turkish
    case 204:
      return 1251;  // Cyrillic
    case 238:
      return 1250;  // Eastern Europe
    default:
      // FlushBytes treats 0 as "no font code page" and keeps the document's.
      return 0;  // the document's code page
  }
}

// A listed word turns skip on for the rest of the current group, which drops its text.
bool IsTextlessDestination(std::string_view word) {
  static constexpr std::string_view kWords[] = {"fonttbl",
                                                "colortbl",
                                                "stylesheet",
                                                "info",
                                                "pict",
                                                "header",
                                                "footer",
                                                "headerl",
                                                "headerr",
                                                "footerl",
                                                "footerr",
                                                "object",
                                                "listtable",
                                                "listoverridetable",
                                                "rsidtbl",
                                                "generator",
                                                "xmlnstbl",
                                                "filetbl",
                                                "revtbl",
                                                "themedata",
                                                "colorschememapping",
                                                "latentstyles",
                                                "datastore"};
  for (std::string_view w : kWords) {
    if (w == word) return true;
  }
  return false;
}

class Reader {
 public:
  explicit Reader(RtfDocument* out) : out_(out) {}

  void Run(std::string_view data) {
    size_t i = 0;
    while (i < data.size()) {
      char c = data[i];
      if (c == '{') {
        FlushBytes();
        stack_.push_back(state_);
        ++i;
        continue;
      }
      if (c == '}') {
        FlushBytes();
        // A '}' with no open group ends the reading, and any text after it is ignored.
        if (stack_.empty()) break;
        state_ = stack_.back();
        stack_.pop_back();
        ++i;
        continue;
      }
      if (c == '\\') {
        i = ControlAt(data, i);
        continue;
      }
      // Line breaks in the source carry no text; \par and \line produce them.
      if (c == '\r' || c == '\n') {
        ++i;
        continue;
      }
      if (state_.font_table || state_.skip) {
        ++i;
        continue;
      }
      if (pending_skip_ > 0) {
        --pending_skip_;
        ++i;
        continue;
      }
      bytes_.push_back(c);
      ++i;
    }
    FlushBytes();
  }

 private:
  // Reads one control starting at the backslash at i and returns the index just after it.
  size_t ControlAt(std::string_view data, size_t i) {
    ++i;  // the backslash
    if (i >= data.size()) return i;
    char c = data[i];
    if (!IsLetter(c)) {
      ++i;
      switch (c) {
        case '\\':
        case '{':
        case '}':
          Byte(c);
          break;
        case '~':
          Char(u'\u00A0');
          break;
        case '_':
          Char(u'-');
          break;
        case '*':
          state_.skip = true;
          break;
        case '\'': {
          // With two valid hex digits, e.g. \'e9, one byte 0xE9 is kept for later decoding;
          // invalid digits still use up two characters.
          if (i + 2 <= data.size()) {
            int hi = Hex(data[i]), lo = Hex(data[i + 1]);
            if (hi >= 0 && lo >= 0) Byte(static_cast<char>(hi * 16 + lo));
            i += 2;
          }
          break;
        }
        default:
          break;
      }
      return i;
    }
    // A control word is its letters, then an optional signed number, then one optional space that
    // belongs to it: "\fs24 x" reads word "fs" with parameter 24 and leaves "x".
    size_t start = i;
    while (i < data.size() && IsLetter(data[i])) ++i;
    std::string_view word = data.substr(start, i - start);
    bool has_param = false;
    long param = 0;
    size_t num_start = i;
    if (i < data.size() && (data[i] == '-' || IsDigit(data[i]))) {
      ++i;
      while (i < data.size() && IsDigit(data[i])) ++i;
      param = std::strtol(
          std::string(data.substr(num_start, i - num_start)).c_str(), nullptr,
          10);
      // A lone '-' gives no parameter.
      has_param = i > num_start + (data[num_start] == '-' ? 1 : 0);
    }
    if (i < data.size() && data[i] == ' ') ++i;
    Word(word, has_param, param);
    return i;
  }

  void Word(std::string_view w, bool has_param, long param) {
    if (w == "fonttbl") {
      FlushBytes();
      state_.font_table = true;
      return;
    }
    if (state_.font_table) {
      // Inside the table, \fN picks the entry that the next \fcharset belongs to:
      // "\f1\fcharset204" maps font 1 to 1251. Every other word there is ignored.
      if (w == "f" && has_param) table_font_ = static_cast<int>(param);
      if (w == "fcharset" && has_param && table_font_ >= 0) {
        font_code_page_[table_font_] =
            CodePageOfCharset(static_cast<int>(param));
      }
      return;
    }
    if (IsTextlessDestination(w)) {
      state_.skip = true;
      return;
    }
    if (w == "ansicpg" && has_param) {
      code_page_ = static_cast<int>(param);
    } else if (w == "par" || w == "line") {
      Char(u'\n');
    } else if (w == "tab") {
      Char(u'\t');
    } else if (w == "b") {
      FlushBytes();
      // \b and \b1 turn bold on and \b0 turns it off; flushing first keeps the earlier bytes in
      // the old formatting.
      state_.bold = !has_param || param != 0;
    } else if (w == "i") {
      FlushBytes();
      state_.italic = !has_param || param != 0;
    } else if (w == "plain") {
      FlushBytes();
      state_.bold = state_.italic = false;
    } else if (w == "f" && has_param) {
      FlushBytes();
      state_.font = static_cast<int>(param);
    } else if (w == "uc" && has_param) {
      state_.uc = static_cast<int>(param);
    } else if (w == "u" && has_param) {
      long v = param < 0 ? param + 65536 : param;
      Char(static_cast<char16_t>(v & 0xFFFF));
      pending_skip_ = state_.uc;
    } else if (w == "emdash") {
      Char(u'\u2014');
    } else if (w == "endash") {
      Char(u'\u2013');
    } else if (w == "bullet") {
      Char(u'\u2022');
    } else if (w == "lquote") {
      Char(u'\u2018');
    } else if (w == "rquote") {
      Char(u'\u2019');
    } else if (w == "ldblquote") {
      Char(u'\u201C');
    } else if (w == "rdblquote") {
      Char(u'\u201D');
    }
  }

  void Byte(char c) {
    // Escaped bytes follow the same skip and fallback rules as plain ones.
    if (state_.skip || state_.font_table) return;
    if (pending_skip_ > 0) {
      --pending_skip_;
      return;
    }
    bytes_.push_back(c);
  }

  void Char(char16_t c) {
    // Flushing first keeps the collected bytes ahead of this character.
    FlushBytes();
    if (state_.skip || state_.font_table) return;
    Append(std::u16string(1, c));
  }

  void FlushBytes() {
    if (bytes_.empty()) return;
    std::string bytes;
    // The bytes are swapped out before the skip check, so bytes from a skipped group are
    // discarded, not carried over.
    bytes.swap(bytes_);
    if (state_.skip || state_.font_table) return;
    int cp = code_page_;
    auto it = font_code_page_.find(state_.font);
    // A font mapped to a nonzero code page wins; otherwise \ansicpg applies, or 1252 when it is
    // absent. For example, font 1 with \fcharset204 decodes as "CP1251".
    if (it != font_code_page_.end() && it->second != 0) cp = it->second;
    std::u16string text;
    std::string charset = "CP" + std::to_string(cp);
    if (!DecodeCharset(bytes, charset.c_str(), &text)) {
      // Undecodable bytes: keep the ASCII ones.
      text.clear();
      for (char b : bytes) {
        if (static_cast<unsigned char>(b) < 0x80)
          text.push_back(static_cast<char16_t>(b));
      }
    }
    Append(text);
  }

  void Append(const std::u16string& text) {
    if (text.empty()) return;
    // Text joins the last run while bold and italic are unchanged; empty text never opens a run.
    if (out_->runs.empty() || out_->runs.back().bold != state_.bold ||
        out_->runs.back().italic != state_.italic) {
      out_->runs.push_back(RtfRun{u"", state_.bold, state_.italic});
    }
    out_->runs.back().text += text;
  }

  static bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  RtfDocument* out_;
  GroupState state_;
  std::vector<GroupState> stack_;
  std::string bytes_;
  std::map<int, int> font_code_page_;
  int table_font_ = -1;
  int code_page_ = 1252;
  int pending_skip_ = 0;
};

}  // namespace

std::u16string RtfDocument::PlainText() const {
  std::u16string text;
  for (const RtfRun& r : runs) text += r.text;
  return text;
}

bool ReadRtf(std::string_view data, RtfDocument* out) {
  out->runs.clear();
  // The output is cleared first, so rejected input leaves it empty. Only data starting with
  // "{\rtf" is read, and any such data returns true.
  if (data.substr(0, 5) != "{\\rtf") return false;
  Reader(out).Run(data);
  return true;
}

}  // namespace corvane
