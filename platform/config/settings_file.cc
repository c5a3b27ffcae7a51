/*
 * Loads the shared INI settings file into a Settings value. The path comes from the environment or
 * the XDG config folder, and the bytes are read under a size cap. Each line then goes through
 * Parser, which checks known keys against the known-settings table, writes their values into the
 * matching Settings fields and records every key in the sections map. Parsing fills a defaulted
 * copy that replaces *out only after the last line succeeds. A missing file yields defaults with
 * file_found false, while any other read failure is an error.
 */
#include "platform/config/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/config/known_settings.h"
#include "platform/config/setting_values.h"

namespace corvane {
namespace {

// An unset variable and an empty one both give "", so callers treat empty as unset.
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Prefers $HOME, then the password entry of the real user id, and falls back to "/" when neither
// gives a folder.
std::string HomeFolder() {
  std::string home = EnvOrEmpty("HOME");
  if (!home.empty()) return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 &&
      found && found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

// $VAR when it is an absolute path (as the XDG rules ask), else
// ~/fallback_under_home.
std::string XdgFolder(const char* var, const char* fallback_under_home) {
  std::string value = EnvOrEmpty(var);
  // A relative value is ignored, so XDG_CACHE_HOME=relative/cache falls back to ~/.cache.
  if (!value.empty() && value.front() == '/') return value;
  return HomeFolder() + "/" + fallback_under_home;
}

// Lowers ASCII A-Z only; every other byte passes unchanged, which is enough because IsName admits
// only ASCII names.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The line feed is absent because lines are split on it before trimming; '\r' is included so CRLF
// files parse.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Cuts an inline comment: ';' or '#' that follows white space.
std::string_view CutInlineComment(std::string_view text) {
  // Starts at index 1 so a ';' or '#' counts only after a blank. For the value text ' ; nothing'
  // the cut at index 1 leaves an empty value, while '/var/tmp/a#b;c' is kept whole.
  for (size_t i = 1; i < text.size(); ++i) {
    if ((text[i] == ';' || text[i] == '#') && IsSpace(text[i - 1])) {
      return text.substr(0, i);
    }
  }
  return text;
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
}

// Empty text is refused, so '[]' and ' = x' never yield empty names.
bool IsName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

// Gives the base for relative values: '/etc/x/test.ini' gives '/etc/x', '/x' gives '/', and a bare
// 't.ini' gives "".
std::string FolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

// Reads a regular file of at most kMaxSettingsBytes; false with *err (an
// errno value) otherwise.
constexpr off_t kMaxSettingsBytes = 1 << 20;

bool ReadSmallFile(const std::string& path, std::string* text, int* err) {
  // O_CLOEXEC keeps the descriptor out of programs started through exec.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return false;
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    *err = errno;
    close(fd);
    return false;
  }
  // Only regular files are read. A folder reports EISDIR and anything else reports EINVAL, which
  // LoadSettingsFrom turns into an error instead of defaults.
  if (!S_ISREG(info.st_mode)) {
    *err = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    return false;
  }
  // Checked before reading and again inside the loop, because the file may grow after fstat.
  if (info.st_size > kMaxSettingsBytes) {
    *err = EFBIG;
    close(fd);
    return false;
  }
  text->clear();
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than treated as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buffer, static_cast<size_t>(n));
    if (text->size() > static_cast<size_t>(kMaxSettingsBytes)) {
      *err = EFBIG;
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

// Resets every field, sections and file fields included, before deriving key and folder paths from
// the current environment, so nothing from an earlier load survives.
void SetDefaults(Settings* s) {
  *s = Settings();
  const std::string data = DefaultDataFolder();
  s->service_public_key = data + "/service_public.der";
  s->client_private_key = data + "/client_private.der";
  s->phone_token_key = data + "/phone_token.key";
  s->update_public_key = data + "/update_public.b64";
  s->user_hive = data + "/user.db";
  s->machine_hive = data + "/machine.db";
  s->cache = DefaultCacheFolder();
}

// The state of one parse: where messages point and what has been read.
class Parser {
 public:
  // name_ only views the caller's string, so that string must outlive the Parser; the base and
  // home folders are computed once for all path values.
  Parser(std::string_view name, Settings* out,
         std::vector<std::string>* warnings)
      : name_(name),
        base_folder_(FolderOf(name)),
        home_(HomeFolder()),
        out_(out),
        warnings_(warnings) {}

  // Reads one line (without its '\n'); false with *error when malformed.
  bool Line(int number, std::string_view raw, std::string* error) {
    // Stored first so every error and warning for this line carries its number.
    line_ = number;
    // A zero byte anywhere in the raw line, even inside a comment, is an error.
    if (raw.find('\0') != std::string_view::npos) {
      return Fail("the line holds a zero byte", error);
    }
    std::string_view line = Trim(raw);
    // Whole-line comments start with ';' or '#' after leading blanks; blank lines, including a
    // lone '\r' from CRLF text, are skipped.
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      return true;
    }
    if (line.front() == '[') return SectionHeader(line, error);
    return KeyValue(line, error);
  }

 private:
  // Builds the prefix 'settings: <name>:<line>: ' shared by errors and warnings.
  std::string Where() const {
    return "settings: " + std::string(name_) + ":" + std::to_string(line_) +
           ": ";
  }
  // Always returns false, so callers write return Fail(...); a null error just drops the message.
  bool Fail(const std::string& what, std::string* error) const {
    if (error) *error = Where() + what;
    return false;
  }
  void Warn(const std::string& what) const {
    if (warnings_) warnings_->push_back(Where() + what);
  }

  bool SectionHeader(std::string_view line, std::string* error) {
    // The first ']' ends the header, so in '[a]b]' the trailing 'b]' is an error.
    size_t close = line.find(']');
    if (close == std::string_view::npos) {
      return Fail("unterminated section header (no closing ']')", error);
    }
    std::string_view after = Trim(line.substr(close + 1));
    if (!after.empty() && after.front() != ';' && after.front() != '#') {
      return Fail("unexpected text after the section header's ']'", error);
    }
    // close is at least 1 because the line starts with '['; the name between the brackets is
    // trimmed, so '[ hosts ]' names hosts.
    std::string_view name = Trim(line.substr(1, close - 1));
    if (name.empty()) return Fail("empty section name '[]'", error);
    if (!IsName(name)) {
      return Fail("bad section name '" + std::string(name) +
                      "' (letters, digits, '_', '-' and '.' only)",
                  error);
    }
    // The section stays current for every later key until the next header; an unknown section is
    // still accepted.
    section_ = Lower(name);
    section_known_ = IsKnownSection(section_);
    if (!section_known_) {
      Warn("unknown section [" + section_ + "] (kept, not used)");
    }
    // Creates an empty entry so a header with no keys still appears in sections.
    out_->sections[section_];
    return true;
  }

  bool KeyValue(std::string_view line, std::string* error) {
    // The first '=' splits the line, so the value itself may contain '='.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      return Fail("expected 'key = value' or '[section]', found no '='", error);
    }
    std::string_view raw_key = Trim(line.substr(0, eq));
    std::string_view value = Trim(CutInlineComment(line.substr(eq + 1)));
    if (raw_key.empty()) return Fail("empty key name before '='", error);
    if (!IsName(raw_key)) {
      return Fail("bad key name '" + std::string(raw_key) +
                      "' (letters, digits, '_', '-' and '.' only)",
                  error);
    }
    std::string key = Lower(raw_key);
    // section_ starts empty and a header can never set it empty, so an empty section_ means no
    // header has been read yet.
    if (section_.empty()) {
      return Fail("key '" + key + "' comes before any [section]", error);
    }
    std::string label = "[" + section_ + "] " + key;
    std::string stored(value);
    // A known key is validated and may be rewritten in stored (host normalized, path resolved). A
    // row with a field then writes it through the member pointer into the matching Settings field.
    const KnownSetting* known = FindKnownSetting(section_, key);
    if (known) {
      if (!CheckValue(*known, label, value, &stored, error)) return false;
      if (known->field) out_->*(known->field) = stored;
    } else if (section_known_) {
      Warn("unknown key '" + key + "' in [" + section_ + "] (kept, not used)");
    }
    auto& keys = out_->sections[section_];
    // A repeated key warns, but the last value wins, both here and in the Settings field written
    // above.
    if (keys.count(key)) {
      Warn(label + " is set again; this later value counts");
    }
    keys[key] = std::move(stored);
    return true;
  }

  // Only the host and path kinds change *stored; listen, number and text values are kept as
  // written, after trimming and comment cutting.
  bool CheckValue(const KnownSetting& row, const std::string& label,
                  std::string_view value, std::string* stored,
                  std::string* error) {
    std::string why;
    switch (row.kind) {
      case SettingKind::kHost:
        // An empty host gets its own message before the checker runs.
        if (value.empty()) return Fail(label + ": empty value", error);
        if (!CheckHostValue(value, stored, &why)) {
          return Fail(label + ": '" + std::string(value) + "' " + why, error);
        }
        return true;
      case SettingKind::kPath:
        if (value.empty()) {
          return Fail(label + ": empty value (give a path or drop the line)",
                      error);
        }
        *stored = ResolvePathValue(value, base_folder_, home_);
        return true;
      case SettingKind::kListen:
        if (!CheckListenValue(value, &why)) {
          return Fail(label + ": '" + std::string(value) + "' " + why, error);
        }
        return true;
      case SettingKind::kNumber:
        if (!CheckNumberValue(value, &why)) {
          return Fail(label + ": '" + std::string(value) + "' " + why, error);
        }
        return true;
      // Text values, even empty ones, are accepted as written.
      case SettingKind::kText:
        return true;
      case SettingKind::kSection:
        return true;
    }
    return true;
  }

  std::string_view name_;
  std::string base_folder_;
  std::string home_;
  Settings* out_;
  std::vector<std::string>* warnings_;
  // The number of the line being parsed, used only in messages.
  int line_ = 0;
  std::string section_;
  // Whether section_ is in the known-settings table; it decides whether unknown keys warn.
  bool section_known_ = false;
};

}  // namespace

// Both names are lowered before lookup, as the parser stored them, so Get("UPDATER", "Time_Scale")
// finds [updater] time_scale. A key present with an empty value returns "", not fallback.
std::string Settings::Get(const std::string& section, const std::string& key,
                          const std::string& fallback) const {
  auto s = sections.find(Lower(section));
  if (s == sections.end()) return fallback;
  auto k = s->second.find(Lower(key));
  if (k == s->second.end()) return fallback;
  return k->second;
}

std::string DefaultDataFolder() {
  return XdgFolder("XDG_DATA_HOME", ".local/share") + "/corvane";
}

std::string DefaultCacheFolder() {
  return XdgFolder("XDG_CACHE_HOME", ".cache") + "/corvane";
}

// An empty CORVANE_SETTINGS counts as unset, and the XDG config location is used.
std::string SettingsFilePath() {
  std::string path = EnvOrEmpty("CORVANE_SETTINGS");
  if (!path.empty()) return path;
  return XdgFolder("XDG_CONFIG_HOME", ".config") + "/corvane/settings.ini";
}

bool ParseSettings(const std::string& text, const std::string& name,
                   Settings* out, std::string* error,
                   std::vector<std::string>* warnings) {
  // On any failing line the function returns before *out or *warnings is touched, so both keep
  // what they held.
  Settings parsed;
  SetDefaults(&parsed);
  parsed.file_path = name;
  parsed.file_found = true;
  std::vector<std::string> found_warnings;
  Parser parser(name, &parsed, &found_warnings);

  std::string_view rest = text;
  // A UTF-8 byte order mark at the very start is skipped so the first line parses.
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  int number = 0;
  // Splits on the line feed only. A trailing line feed leaves rest empty and adds no extra line,
  // text without one still ends with its last line, and numbering starts at 1.
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view()
                                         : rest.substr(end + 1);
    if (!parser.Line(++number, line, error)) return false;
  }
  if (warnings) {
    warnings->insert(warnings->end(), found_warnings.begin(),
                     found_warnings.end());
  }
  *out = std::move(parsed);
  return true;
}

bool LoadSettingsFrom(const std::string& path, Settings* out,
                      std::string* error, std::vector<std::string>* warnings) {
  std::string absolute = path;
  // A relative path is joined to the working folder so file_path and the base for relative values
  // are absolute; if getcwd fails, the path stays relative.
  if (!absolute.empty() && absolute.front() != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) absolute = std::string(cwd) + "/" + path;
  }
  std::string text;
  int err = 0;
  if (!ReadSmallFile(absolute, &text, &err)) {
    // Only a missing file means defaults; a folder, an oversized file or a permission error is
    // reported.
    if (err == ENOENT) {
      SetDefaults(out);
      out->file_path = absolute;
      out->file_found = false;
      return true;
    }
    if (error) {
      *error = "settings: " + absolute + ": cannot read: " + std::strerror(err);
    }
    return false;
  }
  return ParseSettings(text, absolute, out, error, warnings);
}

bool LoadSettings(Settings* out, std::string* error,
                  std::vector<std::string>* warnings) {
  return LoadSettingsFrom(SettingsFilePath(), out, error, warnings);
}

}  // namespace corvane
