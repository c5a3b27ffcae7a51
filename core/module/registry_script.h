// Registry scripts: the text form in which a library describes the keys
// and values it owns in the settings store, and the engine that writes
// them (registration) or takes them away again (unregistration).
//
// Syntax (UTF-8 text):
//
//   HKCR                                 root: HKCR, HKLM or HKCU (or the
//   {                                    long HKEY_... names)
//     NoRemove AppID                     key, with an optional flag
//     {
//       '%APPID%' = s 'kyx_parlo'        key with its default value
//       'kyx_parlo.DLL'
//       {
//         val AppID = s '%APPID%'        named value: s text, d number
//       }
//     }
//   }
//
// Names and texts are single-quoted ('' stands for one quote) or bare
// words. A key name may hold backslashes (several levels at once). Flags:
//   ForceRemove  the key's whole tree is deleted before it is written, and
//                on unregistration;
//   NoRemove     the key is never deleted (its subkeys still are);
//   Delete       registration deletes the key's tree; unregistration
//                leaves it.
// A key without a flag is deleted on unregistration when nothing but what
// the script wrote is left under it.
//
// Replacements: %NAME% inside a quoted text is replaced by the value given
// for NAME, after the text was read, so a value cannot change the
// script's structure (a quote or brace in a path stays text); %% is one
// percent sign. An unknown name is an error.
//
// HKCR is the machine's classes root, or the user's when the run asks for
// per-user classes. Pure logic over SettingsStore; any thread.
#ifndef CORE_MODULE_REGISTRY_SCRIPT_H_
#define CORE_MODULE_REGISTRY_SCRIPT_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/com/hresult.h"
#include "platform/api/settings_store.h"

namespace corvane {

enum class ScriptKeyFlag { kNone, kForceRemove, kNoRemove, kDelete };

enum class ScriptRoot { kClassesRoot, kLocalMachine, kCurrentUser };

struct ScriptValue {
  std::u16string name;    // empty for the default value
  RegType type = REG_SZ;  // REG_SZ or REG_DWORD
  std::u16string text;    // REG_SZ
  uint32_t number = 0;    // REG_DWORD
};

struct ScriptKey {
  std::u16string name;
  ScriptKeyFlag flag = ScriptKeyFlag::kNone;
  std::optional<ScriptValue> default_value;
  std::vector<ScriptValue> values;
  std::vector<ScriptKey> subkeys;
};

struct ScriptRootBlock {
  ScriptRoot root = ScriptRoot::kClassesRoot;
  std::vector<ScriptKey> keys;
};

struct RegistryScript {
  std::vector<ScriptRootBlock> roots;
};

// NAME -> value, for the %NAME% replacements.
using ScriptReplacements =
    std::map<std::u16string, std::u16string, std::less<>>;

// The deepest nesting of braces a script may have (the root's included):
// reading, writing and removing walk the keys recursively, so the depth is
// bounded; our own scripts stay below 10.
inline constexpr int kMaxScriptDepth = 64;

// Reads a script. DISP_E_EXCEPTION with a one-line *error (may be null)
// for a syntax error, an unknown replacement or keys nested deeper than
// kMaxScriptDepth.
HRESULT ParseRegistryScript(std::string_view text,
                            const ScriptReplacements& replacements,
                            RegistryScript* out, std::string* error);

// Writes (register true) or removes (false) what the script describes.
// Registration stops at the first failing write and answers its error as
// an HRESULT; unregistration carries on past keys that are already gone
// and answers the first other failure.
HRESULT RunRegistryScript(const RegistryScript& script, SettingsStore& store,
                          bool register_keys, bool per_user_classes);

// Parse, then run.
HRESULT RunRegistryScriptText(std::string_view text,
                              const ScriptReplacements& replacements,
                              SettingsStore& store, bool register_keys,
                              bool per_user_classes);

// Quotes text for a script: 'text' with every quote doubled.
std::string QuoteScriptText(std::string_view text);

}  // namespace corvane

#endif  // CORE_MODULE_REGISTRY_SCRIPT_H_
