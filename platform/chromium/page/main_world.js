// The page-side half of the script objects the host publishes into a
// frame's window ("kyxbho"...). It runs in the page's own world before the
// page's scripts. The host appends the call: (bindingName, bridgeName).
//
// The raw binding is taken into this closure and removed from the global
// object, so page scripts never reach it (it may reach the world after this
// script ran, when a navigation moved the frame into a new process: calls
// made before wait for it, and it is taken as it arrives). The bridge (a frozen, hidden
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
  // The host puts this script in itself where the browser did not run it;
  // whichever comes second finds the bridge there.
  if (Object.prototype.hasOwnProperty.call(globalThis, bridgeName)) return;
  const stringify = JSON.stringify;
  let binding = null;
  let waiting = [];
  const later = Promise.prototype.then.bind(Promise.resolve());
  const flush = () => {
    const queued = waiting;
    waiting = [];
    for (const text of queued) binding(text);
  };
  // A binding caught while the browser sets it carries no calls until its
  // command ends (and timers made then never run): the waiting calls go
  // out in a microtask.
  const adopt = (found) => {
    if (binding || typeof found !== 'function') return;
    binding = found;
    if (waiting.length > 0) later(flush);
  };
  // The binding found now is taken; one that arrives later (the host adds
  // it to this world when the browser's own copy may never come) is caught
  // by a setter that keeps it: the name never reads as anything but
  // undefined to the page.
  adopt(Object.getOwnPropertyDescriptor(globalThis, bindingName)?.value);
  delete globalThis[bindingName];
  Object.defineProperty(globalThis, bindingName, {
    get() { return undefined; },
    set(value) { adopt(value); },
    configurable: false, enumerable: false,
  });
  const send = (text) => {
    if (binding && waiting.length === 0) {
      binding(text);
    } else {
      waiting.push(text);
    }
  };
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
