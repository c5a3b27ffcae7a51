// A stand-in in-process server for corvane-regsvr's tests: registration
// is refused (E_ACCESSDENIED), unregistration succeeds, and there is no
// DllInstall.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {
  return static_cast<int32_t>(0x80070005u);
}

extern "C" __attribute__((visibility("default"))) int32_t
DllUnregisterServer() {
  return 0;
}
