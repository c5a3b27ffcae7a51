// The page-side half of the script objects the host publishes into a
// frame's window ("kyxbho"...). It runs in the page's own world before the
// page's scripts. The host appends the call: (bindingName, bridgeName).
//
// The raw binding is taken into this closure and removed from the global
// object, so page scripts never reach it. The bridge (a frozen, hidden
// property under a name the host picks per tab) lets the host install an
// object and settle the promises of its calls; whatever a page does with
// the bridge only concerns its own calls, which the host checks by the
// calling frame anyway.
//
// An object's members are functions made on demand: calling one sends
// {object, member, args, origin} to the host and returns a Promise that the
// host settles with the member's result or rejects with an Error.
(function(bindingName, bridgeName) {
  'use strict';
  const send = globalThis[bindingName];
  delete globalThis[bindingName];
  if (typeof send !== 'function') return;
  const stringify = JSON.stringify;
  const ownDocument = document;
  const PromiseCtor = Promise;
  const ErrorCtor = Error;
  const pending = new Map();
  let nextCall = 1;

  const encode = (value) => {
    if (value === ownDocument) return {doc: true};
    if (value === undefined || value === null) return null;
    switch (typeof value) {
      case 'string':
      case 'number':
      case 'boolean':
        return value;
    }
    // Another frame's document or any other object: nothing the host can
    // use.
    return {object: true};
  };

  const makeObject = (name) => new Proxy(Object.create(null), {
    get(target, member) {
      if (typeof member !== 'string' || member === 'then') return undefined;
      return (...args) => new PromiseCtor((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, {resolve, reject});
        send(stringify({
          k: 'call', id, object: name, member, origin: location.origin,
          args: args.map(encode),
        }));
      });
    },
    set() { return false; },
    has() { return false; },
    defineProperty() { return false; },
    deleteProperty() { return false; },
    ownKeys() { return []; },
  });

  const bridge = Object.freeze({
    install(name) {
      Object.defineProperty(globalThis, name, {
        value: makeObject(name), configurable: true, writable: true,
        enumerable: false,
      });
    },
    settle(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) {
        call.resolve(value);
      } else {
        call.reject(new ErrorCtor(String(value)));
      }
    },
  });
  Object.defineProperty(globalThis, bridgeName, {
    value: bridge, configurable: false, writable: false, enumerable: false,
  });
})
