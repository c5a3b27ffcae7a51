/*
 * Loads a library with dlopen, looks up every export that PlanRegsvrCalls lists before calling any
 * of them, then calls them in order and stops at the first failing HRESULT. Each outcome maps to
 * its own exit code and message. The DllInstall command line is decoded from UTF-8 to UTF-16
 * before the library is loaded, so a bad argument never loads it. The Library type owns the dlopen
 * handle and closes it when it leaves scope, so every return path unloads the library after any
 * calls have finished.
 */
#include "tools/corvane_regsvr/regsvr_run.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "core/module/dll_exports.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

// Casting to uint32_t prints a failure code as eight unsigned hex digits, such as 0x80004005, with
// no minus sign; 16 bytes hold those 10 characters and the terminator.
std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(hr));
  return text;
}

// dlopen searches the library path for a bare name; a file name given on
// the command line means the file in the current folder.
std::string LoadablePath(const std::string& library) {
  // Any slash, as in "sub/x.so" or "/opt/x.so", keeps the path unchanged; "x.so" becomes "./x.so".
  if (library.find('/') != std::string::npos) return library;
  return "./" + library;
}

class Library {
 public:
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here instead of
  // during a call; RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
  // handle_ is null on failure.
  explicit Library(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  void* Find(const char* name) const { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

int RunRegsvr(const RegsvrArgs& args, std::ostream& out, std::ostream& err) {
  const std::vector<RegsvrCall> calls = PlanRegsvrCalls(args);
  std::u16string command_line;
  if (!DecodeUtf8(args.install_command_line, &command_line)) {
    err << "The DllInstall command line is not UTF-8 text.\n";
    return kRegsvrExitBadArguments;
  }
  Library library(LoadablePath(args.library));
  if (!library.loaded()) {
    // dlerror can return null, hence the fallback text.
    const char* why = dlerror();
    err << "Loading \"" << args.library
        << "\" failed: " << (why ? why : "unknown error") << "\n";
    return kRegsvrExitLoadFailed;
  }
  // Every export first, so nothing is called when one is missing.
  std::vector<void*> entries;
  for (RegsvrCall call : calls) {
    void* entry = library.Find(ExportNameOf(call));
    if (!entry) {
      err << args.library << " was loaded, but the " << ExportNameOf(call)
          << " entry point was not found.\n";
      return kRegsvrExitNoExport;
    }
    entries.push_back(entry);
  }
  // entries[i] belongs to calls[i], because the loop above filled them in the same order.
  for (size_t i = 0; i < calls.size(); ++i) {
    // This value survives only if the switch matches no case, so an unhandled call kind counts as
    // a failure.
    HRESULT hr = E_UNEXPECTED;
    switch (calls[i]) {
      case RegsvrCall::kDllRegisterServer:
      case RegsvrCall::kDllUnregisterServer:
        hr = reinterpret_cast<DllRegisterServerFn>(entries[i])();
        break;
      // DllInstall and DllUninstall share the DllInstallFn signature and differ only in the first
      // argument, 1 or 0.
      case RegsvrCall::kDllInstall:
        hr =
            reinterpret_cast<DllInstallFn>(entries[i])(1, command_line.c_str());
        break;
      case RegsvrCall::kDllUninstall:
        hr =
            reinterpret_cast<DllInstallFn>(entries[i])(0, command_line.c_str());
        break;
    }
    if (Failed(hr)) {
      err << ExportNameOf(calls[i]) << " in " << args.library
          << " failed. Return code was: " << HresultText(hr) << "\n";
      return kRegsvrExitCallFailed;
    }
  }
  if (!args.silent) {
    std::string names;
    for (size_t i = 0; i < calls.size(); ++i) {
      // Two calls print as "A and B", one call as its name alone.
      if (i > 0) names += " and ";
      names += ExportNameOf(calls[i]);
    }
    out << names << " in " << args.library << " succeeded.\n";
  }
  return 0;
}

}  // namespace corvane
