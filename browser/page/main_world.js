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
//
// The page shares this world and may change any built-in before or after
// this script runs (a toJSON on Object.prototype, a replaced Array.prototype
// method, JSON.stringify itself). Everything used after start-up is taken
// here, the message text is put together from primitives (no object a
// toJSON could stand in for), and the script's own objects have no
// prototype. The host still reads every message as hostile: when this
// script came in after the page's scripts, they had their chance first.
(function(bindingName, bridgeName) {
  'use strict';
  const describe = Object.getOwnPropertyDescriptor;
  // The host puts this script in itself where the browser did not run it;
  // whichever comes second finds the bridge there.
  if (describe(globalThis, bridgeName)) return;
  const quote = JSON.stringify;  // only ever given strings and numbers
  const queueTask = queueMicrotask;
  const create = Object.create;
  const define = Object.defineProperty;
  const freeze = Object.freeze;
  const setPrototype = Object.setPrototypeOf;
  const PromiseCtor = Promise;
  const ProxyCtor = Proxy;
  const ErrorCtor = Error;
  const StringCtor = String;
  const ownDocument = document;
  // A list the page's Array.prototype cannot reach.
  const list = () => setPrototype([], null);

  let binding = null;
  let waiting = list();
  const flush = () => {
    const queued = waiting;
    waiting = list();
    for (let i = 0; i < queued.length; ++i) binding(queued[i]);
  };
  // A binding caught while the browser sets it carries no calls until its
  // command ends (and timers made then never run): the waiting calls go
  // out in a microtask.
  const adopt = (found) => {
    if (binding || typeof found !== 'function') return;
    binding = found;
    if (waiting.length > 0) queueTask(flush);
  };
  // The binding found now is taken; one that arrives later (the host adds
  // it to this world when the browser's own copy may never come) is caught
  // by a setter that keeps it: the name never reads as anything but
  // undefined to the page.
  const found = describe(globalThis, bindingName);
  adopt(found ? found.value : undefined);
  delete globalThis[bindingName];
  define(globalThis, bindingName, {
    __proto__: null,
    get() { return undefined; },
    set(value) { adopt(value); },
    configurable: false, enumerable: false,
  });
  const send = (text) => {
    if (binding && waiting.length === 0) {
      binding(text);
    } else {
      waiting[waiting.length] = text;
    }
  };
  const pending = create(null);  // call id -> {resolve, reject}
  let nextCall = 1;

  // One argument as JSON text: texts, numbers, booleans, null for
  // null and undefined, the calling frame's document, or an object the host
  // cannot use.
  const encode = (value) => {
    if (value === ownDocument) return '{"doc":true}';
    if (value === undefined || value === null) return 'null';
    switch (typeof value) {
      case 'string':
        return quote(value);
      case 'number':
        return quote(value);  // NaN and the infinities give null
      case 'boolean':
        return value ? 'true' : 'false';
    }
    return '{"object":true}';
  };
  const message = (id, name, member, args) => {
    // The location's members are the document's own and cannot be
    // replaced.
    let text = '{"k":"call","id":' + quote(id) + ',"object":' + quote(name) +
        ',"member":' + quote(member) + ',"origin":' + quote(location.origin) +
        ',"args":[';
    for (let i = 0; i < args.length; ++i) {
      if (i > 0) text += ',';
      text += encode(args[i]);
    }
    return text + ']}';
  };

  const makeObject = (name) => new ProxyCtor(create(null), {
    __proto__: null,
    get(target, member) {
      if (typeof member !== 'string' || member === 'then') return undefined;
      return (...args) => new PromiseCtor((resolve, reject) => {
        const id = nextCall++;
        pending[id] = {__proto__: null, resolve, reject};
        send(message(id, name, member, args));
      });
    },
    set() { return false; },
    has() { return false; },
    defineProperty() { return false; },
    deleteProperty() { return false; },
    ownKeys() { return list(); },
  });

  const bridge = freeze({
    __proto__: null,
    install(name) {
      define(globalThis, name, {
        __proto__: null,
        value: makeObject(name), configurable: true, writable: true,
        enumerable: false,
      });
    },
    settle(id, ok, value) {
      const call = pending[id];
      if (!call) return;
      delete pending[id];
      if (ok) {
        call.resolve(value);
      } else {
        call.reject(new ErrorCtor(StringCtor(value)));
      }
    },
  });
  define(globalThis, bridgeName, {
    __proto__: null,
    value: bridge, configurable: false, writable: false, enumerable: false,
  });
})
