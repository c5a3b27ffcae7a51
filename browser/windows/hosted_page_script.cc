/*
 * Provides the two pieces hosted pages need: unguessable binding names and the script injected
 * before a page's own scripts run. RandomBindingName appends 32 hex digits drawn from
 * std::random_device. HostedPageScript wraps a fixed JavaScript function and calls it with the
 * close binding's name and kExternalWaitMs. The script removes the binding from the page's
 * globals, installs a Proxy as window.external that retries calls every 10 ms, and replaces
 * window.close with a call of the binding.
 */
#include "browser/windows/hosted_page_script.h"

#include <random>

namespace corvane {

std::string RandomBindingName(const char* prefix) {
  std::random_device device;
  std::string name = prefix;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = device();
    // Each 32-bit draw gives 8 digits, low nibble first. For example, 0x1234abcd appends
    // "dcba4321". Four draws give 128 bits.
    for (int j = 0; j < 8; ++j, bits >>= 4) name.push_back(kHex[bits & 0xF]);
  }
  return name;
}

// close_binding is placed between JavaScript double quotes without escaping, so it must hold no
// quote or backslash. The proxy returns undefined for "then", so awaiting the shim does not treat
// it as a promise.
std::string HostedPageScript(const std::string& close_binding) {
  // The external object the control publishes replaces `shim` as the
  // window's "external" property; a call through the shim looks for it
  // on every turn of the page's timer until then.
  return R"JS((function(bindingName, waitMs) {
  'use strict';
  const ask = globalThis[bindingName];
  delete globalThis[bindingName];
  const PromiseCtor = Promise;
  const ErrorCtor = Error;
  const setTimer = setTimeout;
  const now = () => Date.now();
  let shim;
  const forward = (member, args) => new PromiseCtor((resolve, reject) => {
    const started = now();
    const attempt = () => {
      const real = globalThis.external;
      if (real && real !== shim) {
        try {
          PromiseCtor.resolve(real[member](...args)).then(resolve, reject);
        } catch (e) {
          reject(e);
        }
        return;
      }
      if (now() - started > waitMs) {
        reject(new ErrorCtor('no external object'));
        return;
      }
      setTimer(attempt, 10);
    };
    attempt();
  });
  shim = new Proxy(Object.create(null), {
    get(target, member) {
      if (typeof member !== 'string' || member === 'then') return undefined;
      return (...args) => forward(member, args);
    },
    set() { return false; },
  });
  Object.defineProperty(globalThis, 'external', {
    value: shim, configurable: true, writable: true, enumerable: false,
  });
  if (typeof ask === 'function') {
    const close = function close() { ask('close'); };
    Object.defineProperty(globalThis, 'close', {
      value: close, configurable: true, writable: true, enumerable: false,
    });
  }
}))JS"
         "(\"" +
         close_binding + "\", " + std::to_string(kExternalWaitMs) + ");";
}

}  // namespace corvane
