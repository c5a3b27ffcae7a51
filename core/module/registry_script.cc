/*
 * Parses the text form of a registry script into a RegistryScript and runs it against a
 * SettingsStore. Parser is a recursive-descent reader over a one-token lookahead. Advance fills
 * token_ from text_ and tracks line numbers for errors, and ReadKeys recurses into nested braces
 * up to kMaxScriptDepth. Replacements between percent signs are applied before text is decoded as
 * UTF-8. Registering writes each key's values before its subkeys and stops at the first failure;
 * unregistering walks roots and keys in reverse, goes on past failures and reports the first one.
 */
#include "core/module/registry_script.h"

#include <cctype>
#include <charconv>

#include "core/identity/registry_value.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// One token of the script: a word, a quoted text or a brace / '='.
struct Token {
  // kind stays kEnd at the end of the text, and also when a quoted text has no closing quote.
  enum Kind { kEnd, kWord, kQuoted, kOpen, kClose, kEquals } kind = kEnd;
  std::string text;
  // Set after leading whitespace, so it is the line where the token starts; Fail reports it.
  size_t line = 1;
};

class Parser {
 public:
  Parser(std::string_view text, const ScriptReplacements& replacements)
      : text_(text), replacements_(replacements) {}

  // A script is a run of blocks of the form root '{' keys '}'. ReadKeys gets null values here, so
  // a word val directly under a root is read as a key name.
  bool Parse(RegistryScript* out) {
    Advance();
    while (token_.kind != Token::kEnd) {
      ScriptRootBlock block;
      if (!ReadRoot(&block.root)) return false;
      if (!Expect(Token::kOpen, "'{' after the root")) return false;
      if (!ReadKeys(&block.keys, nullptr, 1)) return false;
      out->roots.push_back(std::move(block));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    // Only the first error is kept; the failures returned while callers unwind do not overwrite
    // it.
    if (error_.empty()) {
      error_ = "line " + std::to_string(token_.line) + ": " + what;
    }
    return false;
  }

  void Advance() {
    token_ = Token{};
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') ++line_;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
        continue;
      }
      break;
    }
    token_.line = line_;
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (c == '{' || c == '}' || c == '=') {
      token_.kind = c == '{'   ? Token::kOpen
                    : c == '}' ? Token::kClose
                               : Token::kEquals;
      ++pos_;
      return;
    }
    // Inside quotes a doubled quote stands for one, so 'it''s' gives it's. Reaching the end
    // without a closing quote turns the token into kEnd and sets unterminated_, so callers report
    // the unterminated text instead of a missing token.
    if (c == '\'') {
      token_.kind = Token::kQuoted;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) {
          token_.kind = Token::kEnd;
          unterminated_ = true;
          return;
        }
        const char q = text_[pos_++];
        if (q == '\'') {
          if (pos_ < text_.size() && text_[pos_] == '\'') {
            token_.text += '\'';
            ++pos_;
            continue;
          }
          break;
        }
        // Newlines inside quoted text are counted so that later tokens get the right line.
        if (q == '\n') ++line_;
        token_.text += q;
      }
      return;
    }
    // A word runs up to whitespace, a brace, '=' or a quote, so a'b' is read as the word a
    // followed by the quoted text b.
    token_.kind = Token::kWord;
    while (pos_ < text_.size()) {
      const char w = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(w)) || w == '{' || w == '}' ||
          w == '=' || w == '\'') {
        break;
      }
      token_.text += w;
      ++pos_;
    }
  }

  bool Expect(Token::Kind kind, const char* what) {
    if (token_.kind != kind) return Fail(std::string("expected ") + what);
    Advance();
    return true;
  }

  // An ASCII case-insensitive match that only word tokens can pass, so a quoted 'HKCR' is never a
  // root or a keyword.
  static bool IsWord(const Token& t, std::string_view word) {
    if (t.kind != Token::kWord || t.text.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(t.text[i])) !=
          std::tolower(static_cast<unsigned char>(word[i]))) {
        return false;
      }
    }
    return true;
  }

  bool ReadRoot(ScriptRoot* root) {
    static const struct {
      std::string_view name;
      ScriptRoot root;
    } kRoots[] = {
        {"HKCR", ScriptRoot::kClassesRoot},
        {"HKEY_CLASSES_ROOT", ScriptRoot::kClassesRoot},
        {"HKLM", ScriptRoot::kLocalMachine},
        {"HKEY_LOCAL_MACHINE", ScriptRoot::kLocalMachine},
        {"HKCU", ScriptRoot::kCurrentUser},
        {"HKEY_CURRENT_USER", ScriptRoot::kCurrentUser},
    };
    for (const auto& r : kRoots) {
      if (IsWord(token_, r.name)) {
        *root = r.root;
        Advance();
        return true;
      }
    }
    if (unterminated_) return Fail("unterminated quoted text");
    return Fail("expected a root (HKCR, HKLM or HKCU)");
  }

  // A name or text: the token's text with the replacements applied.
  bool ReadText(std::u16string* out, const char* what) {
    if (token_.kind != Token::kWord && token_.kind != Token::kQuoted) {
      if (unterminated_) return Fail("unterminated quoted text");
      return Fail(std::string("expected ") + what);
    }
    std::string replaced;
    if (!Replace(token_.text, &replaced)) return false;
    if (!DecodeUtf8(replaced, out)) return Fail("text is not UTF-8");
    Advance();
    return true;
  }

  // A doubled %% gives one '%'. A %Name% is looked up by its UTF-16 name, and a lone '%' fails.
  // For example, a%%b%X% with X mapped to 1 gives a%b1. Setting i to end plus the loop's ++i
  // resumes after the closing '%'.
  bool Replace(const std::string& text, std::string* out) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '%') {
        *out += text[i];
        continue;
      }
      const size_t end = text.find('%', i + 1);
      if (end == std::string::npos) return Fail("unpaired '%'");
      if (end == i + 1) {
        *out += '%';
      } else {
        const std::u16string name = ToWide(text.substr(i + 1, end - i - 1));
        auto it = replacements_.find(name);
        if (it == replacements_.end()) {
          return Fail("unknown replacement %" +
                      text.substr(i + 1, end - i - 1) + "%");
        }
        *out += ToUtf8(it->second);
      }
      i = end;
    }
    return true;
  }

  // The value type is s for text or d for a number. The number's text also goes through the
  // replacements, so d '%N%' works.
  bool ReadValue(ScriptValue* value) {
    if (IsWord(token_, "s")) {
      Advance();
      value->type = REG_SZ;
      return ReadText(&value->text, "a text after 's'");
    }
    if (IsWord(token_, "d")) {
      Advance();
      value->type = REG_DWORD;
      std::u16string digits;
      if (!ReadText(&digits, "a number after 'd'")) return false;
      const std::string ascii = ToUtf8(digits);
      uint32_t number = 0;
      int base = 10;
      std::string_view view = ascii;
      // Base 16 applies only with a 0x prefix and at least one digit after it. 0x1F gives 31,
      // while a bare 0x stays base 10 and fails at the x.
      if (view.size() > 2 && view[0] == '0' &&
          (view[1] == 'x' || view[1] == 'X')) {
        base = 16;
        view.remove_prefix(2);
      }
      auto [end, ec] =
          std::from_chars(view.data(), view.data() + view.size(), number, base);
      // Trailing characters, a minus sign, or a value above 32 bits (result_out_of_range) all
      // fail, so the whole text must be one unsigned number.
      if (ec != std::errc() || end != view.data() + view.size() ||
          view.empty()) {
        return Fail("bad number '" + ascii + "'");
      }
      value->number = number;
      return true;
    }
    return Fail("expected a value type (s or d)");
  }

  // Keys and values up to the closing brace (consumed); `depth` counts the
  // open braces around them, the root's included.
  bool ReadKeys(std::vector<ScriptKey>* keys, std::vector<ScriptValue>* values,
                int depth) {
    while (true) {
      if (token_.kind == Token::kClose) {
        Advance();
        return true;
      }
      if (token_.kind == Token::kEnd) {
        if (unterminated_) return Fail("unterminated quoted text");
        return Fail("missing '}'");
      }
      // val is accepted only inside a key's braces, where values is not null.
      if (values && IsWord(token_, "val")) {
        Advance();
        ScriptValue value;
        if (!ReadText(&value.name, "a value name")) return false;
        if (!Expect(Token::kEquals, "'=' after the value name")) return false;
        if (!ReadValue(&value)) return false;
        values->push_back(std::move(value));
        continue;
      }
      ScriptKey key;
      // At most one flag word is read. In ForceRemove NoRemove, the key is named NoRemove and
      // carries the ForceRemove flag.
      if (IsWord(token_, "ForceRemove")) {
        key.flag = ScriptKeyFlag::kForceRemove;
        Advance();
      } else if (IsWord(token_, "NoRemove")) {
        key.flag = ScriptKeyFlag::kNoRemove;
        Advance();
      } else if (IsWord(token_, "Delete")) {
        key.flag = ScriptKeyFlag::kDelete;
        Advance();
      }
      if (!ReadText(&key.name, "a key name")) return false;
      // An empty name, such as '', is rejected because Join would then give the parent's own path.
      if (key.name.empty()) return Fail("empty key name");
      // A key followed by '=' value gets that value as its unnamed default.
      if (token_.kind == Token::kEquals) {
        Advance();
        ScriptValue value;
        if (!ReadValue(&value)) return false;
        key.default_value = std::move(value);
      }
      if (token_.kind == Token::kOpen) {
        // The check comes before the '{' is consumed, so the error names the line of the brace
        // that goes one level too deep.
        if (depth >= kMaxScriptDepth) {
          return Fail("keys nested deeper than " +
                      std::to_string(kMaxScriptDepth) + " levels");
        }
        Advance();
        if (!ReadKeys(&key.subkeys, &key.values, depth + 1)) return false;
      }
      keys->push_back(std::move(key));
    }
  }

  std::string_view text_;
  const ScriptReplacements& replacements_;
  size_t pos_ = 0;
  size_t line_ = 1;
  bool unterminated_ = false;
  Token token_;
  std::string error_;
};

// HKCR goes to the per-user classes root when per_user_classes is set. The return after the switch
// covers values outside the enum.
RegRoot StoreRoot(ScriptRoot root, bool per_user_classes) {
  switch (root) {
    case ScriptRoot::kClassesRoot:
      return per_user_classes ? RegRoot::kClassesRootUser
                              : RegRoot::kClassesRoot;
    case ScriptRoot::kLocalMachine:
      return RegRoot::kLocalMachine;
    case ScriptRoot::kCurrentUser:
      return RegRoot::kCurrentUser;
  }
  return RegRoot::kClassesRoot;
}

// For example, "" and CLSID give CLSID, and CLSID and {x} give CLSID\{x}.
std::u16string Join(std::u16string_view parent, std::u16string_view name) {
  if (parent.empty()) return std::u16string(name);
  return std::u16string(parent) + u"\\" + std::u16string(name);
}

LSTATUS WriteValue(const RegKey& key, const ScriptValue& value) {
  if (value.type == REG_DWORD) {
    return WriteDwordValue(key, value.name, value.number);
  }
  return WriteStringValue(key, value.name, std::u16string_view(value.text));
}

class Runner {
 public:
  Runner(SettingsStore& store, RegRoot root) : store_(store), root_(root) {}

  LSTATUS Register(const std::u16string& parent, const ScriptKey& key) {
    const std::u16string path = Join(parent, key.name);
    // A Delete key is removed with its whole tree and is not created again; its own values and
    // subkeys are not used. Already gone counts as success.
    if (key.flag == ScriptKeyFlag::kDelete) {
      LSTATUS s = store_.DeleteTree(root_, path);
      return s == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : s;
    }
    // ForceRemove wipes the old tree first, so only what the script writes remains under it.
    if (key.flag == ScriptKeyFlag::kForceRemove) {
      LSTATUS s = store_.DeleteTree(root_, path);
      if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return s;
    }
    RegKey open;
    if (LSTATUS s =
            store_.CreateKey(root_, path, KEY_ALL_ACCESS, &open, nullptr);
        s != ERROR_SUCCESS) {
      return s;
    }
    if (key.default_value) {
      // A copy with its name cleared, so the default goes to the unnamed value.
      ScriptValue value = *key.default_value;
      value.name.clear();
      if (LSTATUS s = WriteValue(open, value); s != ERROR_SUCCESS) return s;
    }
    for (const ScriptValue& value : key.values) {
      if (LSTATUS s = WriteValue(open, value); s != ERROR_SUCCESS) return s;
    }
    for (const ScriptKey& sub : key.subkeys) {
      // The walk stops at the first failure, and the keys already written stay in place.
      if (LSTATUS s = Register(path, sub); s != ERROR_SUCCESS) return s;
    }
    return ERROR_SUCCESS;
  }

  // Removes what the script owns under key; first failure other than
  // "already gone" is remembered, the walk goes on.
  void Unregister(const std::u16string& parent, const ScriptKey& key) {
    const std::u16string path = Join(parent, key.name);
    switch (key.flag) {
      case ScriptKeyFlag::kDelete:
        return;
      case ScriptKeyFlag::kForceRemove:
        Note(store_.DeleteTree(root_, path));
        return;
      case ScriptKeyFlag::kNoRemove:
      case ScriptKeyFlag::kNone:
        break;
    }
    RegKey open;
    LSTATUS s = store_.OpenKey(root_, path, KEY_ALL_ACCESS, &open);
    // The key is already gone, so there is nothing to remove and no error to note.
    if (s == ERROR_FILE_NOT_FOUND) return;
    if (s != ERROR_SUCCESS) {
      Note(s);
      return;
    }
    for (const ScriptKey& sub : key.subkeys) Unregister(path, sub);
    for (const ScriptValue& value : key.values)
      Note(open.DeleteValue(value.name));
    if (key.flag == ScriptKeyFlag::kNoRemove) return;
    std::vector<std::u16string> left;
    // Enumerated after the script's own subkeys were removed, so left holds only keys the script
    // does not describe.
    Note(open.EnumSubKeys(&left));
    open.Close();
    if (left.empty()) {
      Note(store_.DeleteKey(root_, path));
    } else if (key.default_value) {
      // Someone else's keys live under it: keep the key, drop our value.
      RegKey again;
      // Reopened because open was closed above.
      if (store_.OpenKey(root_, path, KEY_ALL_ACCESS, &again) ==
          ERROR_SUCCESS) {
        Note(again.DeleteValue(u""));
      }
    }
  }

  LSTATUS first_error() const { return first_error_; }

 private:
  // Not found is ignored, and only the first real failure is kept.
  void Note(LSTATUS s) {
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND &&
        first_error_ == ERROR_SUCCESS) {
      first_error_ = s;
    }
  }

  SettingsStore& store_;
  RegRoot root_;
  LSTATUS first_error_ = ERROR_SUCCESS;
};

}  // namespace

HRESULT ParseRegistryScript(std::string_view text,
                            const ScriptReplacements& replacements,
                            RegistryScript* out, std::string* error) {
  if (!out) return E_POINTER;
  *out = RegistryScript{};
  Parser parser(text, replacements);
  if (!parser.Parse(out)) {
    if (error) *error = parser.error();
    *out = RegistryScript{};
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

HRESULT RunRegistryScript(const RegistryScript& script, SettingsStore& store,
                          bool register_keys, bool per_user_classes) {
  if (register_keys) {
    for (const ScriptRootBlock& block : script.roots) {
      Runner runner(store, StoreRoot(block.root, per_user_classes));
      for (const ScriptKey& key : block.keys) {
        // Registering stops at the first failing key, and its LSTATUS is turned into an HRESULT.
        if (LSTATUS s = runner.Register(u"", key); s != ERROR_SUCCESS) {
          return HresultFromWin32(static_cast<uint32_t>(s));
        }
      }
    }
    return S_OK;
  }
  LSTATUS first = ERROR_SUCCESS;
  // Roots and keys are undone last first, the reverse of registration. Among the roots, the first
  // one processed that reports a failure decides the result.
  for (auto block = script.roots.rbegin(); block != script.roots.rend();
       ++block) {
    Runner runner(store, StoreRoot(block->root, per_user_classes));
    for (auto key = block->keys.rbegin(); key != block->keys.rend(); ++key) {
      runner.Unregister(u"", *key);
    }
    if (first == ERROR_SUCCESS) first = runner.first_error();
  }
  return HresultFromWin32(static_cast<uint32_t>(first));
}

HRESULT RunRegistryScriptText(std::string_view text,
                              const ScriptReplacements& replacements,
                              SettingsStore& store, bool register_keys,
                              bool per_user_classes) {
  RegistryScript script;
  // A script that does not parse returns before the store is touched.
  if (HRESULT hr = ParseRegistryScript(text, replacements, &script, nullptr);
      Failed(hr)) {
    return hr;
  }
  return RunRegistryScript(script, store, register_keys, per_user_classes);
}

// The inverse of the quoted-token rule: every quote is doubled and the whole text is wrapped in
// quotes, so it's becomes 'it''s'.
std::string QuoteScriptText(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

}  // namespace corvane
