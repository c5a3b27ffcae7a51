// Registry scripts: read, then written and removed again in an in-memory
// settings store.
#include "core/module/registry_script.h"
#include "fuzz/fuzz_target.h"
#include "platform/memory/settings_store/memory_settings_store.h"

CORVANE_FUZZ_TARGET(registry_script) {
  using namespace corvane;
  const ScriptReplacements replacements = {
      {u"MODULE", u"/opt/corvane/kyx_parlo.so"},
      {u"APPID", u"{8A1C0F2E-3B4D-4E5F-9A6B-7C8D9E0F1A2B}"}};
  RegistryScript script;
  std::string error;
  // A script the parser refuses ends the run, so only parsed scripts reach the store.
  if (ParseRegistryScript(FuzzText(data, size), replacements, &script,
                          &error) != S_OK) {
    return 0;
  }
  MemorySettingsStore store;
  // Both runs share one fresh store, so the second run, with the first flag false, meets what the
  // first run wrote.
  RunRegistryScript(script, store, true, true);
  RunRegistryScript(script, store, false, true);
  return 0;
}
