// The host's agent inside every frame. It runs in a world of its own (an
// isolated world), before the page's scripts, so the page can neither see
// nor change it; the DOM is shared with the page.
//
// The host calls run(op, args, drops) through Runtime.callFunctionOn and
// gets a JSON value back. Elements travel as [handle, tagName]: a handle is
// an integer naming one node while the host holds it; `drops` lists the
// handles the host let go of. Notifications (changes, events the host
// listens to, clicks of host handlers) go to the host through the binding,
// one JSON message per batch, before the reply of the call that caused
// them.
(() => {
  'use strict';
  // The host installs this script itself in a world the browser made
  // without running it; whichever comes second finds the agent there.
  if (globalThis.corvanePage) return;
  const bindingName = 'corvanePageBinding';
  // The binding may reach a world after the world was made (a navigation
  // that moved the frame into a new process): until then messages wait,
  // and they go out at the next message or call of the host.
  let binding = null;
  let waiting = [];
  const takeBinding = () => {
    if (binding) return true;
    const found = globalThis[bindingName];
    if (typeof found !== 'function') return false;
    binding = found;
    delete globalThis[bindingName];
    const queued = waiting;
    waiting = [];
    for (const text of queued) binding(text);
    return true;
  };
  let retries = 0;
  const retry = () => {
    if (takeBinding() || waiting.length === 0 || ++retries > 500) return;
    setTimeout(retry, 20);
  };
  const send = (text) => {
    if (takeBinding()) {
      binding(text);
    } else if (waiting.length < 1000) {
      waiting.push(text);
      if (waiting.length === 1) setTimeout(retry, 20);
    }
  };

  const nodes = new Map();  // handle -> node
  // A node's handle is kept on the node's object of this world, which
  // `nodes` keeps alive while the handle is held.
  const handleKey = Symbol('handle');
  let nextHandle = 1;
  const listeners = new Map();    // listener id -> {target, type, capture, fn}

  const handleOf = (node) => {
    let handle = node[handleKey];
    if (handle === undefined) {
      handle = nextHandle++;
      node[handleKey] = handle;
      nodes.set(handle, node);
    }
    return handle;
  };
  const ref = (node) => {
    if (!node || node.nodeType !== Node.ELEMENT_NODE) return null;
    return [handleOf(node), node.tagName];
  };
  const nodeOf = (handle) => {
    if (handle === 0) return document;
    const node = nodes.get(handle);
    if (!node) throw new Error('stale handle');
    return node;
  };
  const drop = (handle) => {
    const node = nodes.get(handle);
    if (node === undefined) return;
    nodes.delete(handle);
    node[handleKey] = undefined;
  };

  // --- Notifications ---------------------------------------------------
  let observing = false;
  let queued = [];
  // While a batch of the host runs, its steps' notifications wait and go
  // out as one message at its end (still before the call's answer).
  let holding = false;
  const flush = () => {
    if (holding || queued.length === 0) return;
    const batch = queued;
    queued = [];
    send(JSON.stringify({k: 'batch', items: batch}));
  };
  const noteChange = (node, property) => {
    if (!observing) return;
    const element = node && node.nodeType === Node.ELEMENT_NODE
        ? node : (node && node.parentElement) || document.documentElement;
    const r = ref(element);
    if (r) queued.push({k: 'change', el: r, prop: property});
  };
  const observer = new MutationObserver((records) => {
    const seen = new Set();
    for (const record of records) {
      let property = 'innerHTML';
      if (record.type === 'attributes') property = record.attributeName;
      if (record.type === 'characterData') property = 'innerText';
      const key = property + '\u0000' +
          (record.target[handleKey] || record.target.nodeName);
      if (seen.has(key)) continue;
      seen.add(key);
      noteChange(record.target, property);
    }
    flush();
  });
  const startObserving = () => {
    if (observing) return;
    observing = true;
    observer.observe(document, {
      subtree: true, childList: true, attributes: true, characterData: true,
    });
  };
  const stopObserving = () => {
    observing = false;
    observer.disconnect();
  };
  const isToggle = (node) => node instanceof HTMLInputElement &&
      (node.type === 'checkbox' || node.type === 'radio');
  // A user's typing or choice changes no attribute; report it as a change
  // of the control's value (or checked state).
  for (const type of ['input', 'change']) {
    document.addEventListener(type, (event) => {
      if (!observing || !event.isTrusted) return;
      const target = event.target;
      noteChange(target, isToggle(target) ? 'checked' : 'value');
      flush();
    }, true);
  }
  for (const type of ['mouseover', 'mouseout']) {
    document.addEventListener(type, (event) => {
      if (!observing) return;
      const target = event.target;
      const other = event.relatedTarget;
      queued.push({
        k: 'mouse', type,
        from: ref(type === 'mouseover' ? other : target),
        to: ref(type === 'mouseover' ? target : other),
        cx: event.clientX, cy: event.clientY, sx: event.screenX,
        sy: event.screenY, ox: event.offsetX, oy: event.offsetY,
      });
      flush();
    }, true);
  }

  // The top document tells the host when the tab is shown or hidden
  // (minimised, another tab in front).
  if (window === window.top) {
    document.addEventListener('visibilitychange', () => {
      send(JSON.stringify({k: 'visibility',
                           visible: document.visibilityState === 'visible'}));
    });
  }

  // --- Reads -------------------------------------------------------------
  const controlType = (node) => {
    if (node instanceof HTMLInputElement) return node.type;
    if (node instanceof HTMLSelectElement) return node.type;
    if (node instanceof HTMLButtonElement) return node.type;
    return null;
  };
  const collapse = (text) => text.replace(/[ \t\n\f\r]+/g, ' ').trim();
  const selectOf = (node) => node.closest ? node.closest('select') : null;
  const optionIndex = (node) => {
    const select = selectOf(node);
    if (!select) return -1;
    return Array.prototype.indexOf.call(select.options, node);
  };
  const px = (text) => {
    const match = /^(-?[0-9.]+)px$/.exec(text);
    return match ? parseFloat(match[1]) : 0;
  };
  const getters = {
    tagName: (n) => n.tagName,
    id: (n) => n.getAttribute('id') || '',
    className: (n) => n.getAttribute('class') || '',
    innerHTML: (n) => n.innerHTML,
    outerHTML: (n) => n.outerHTML,
    offsetLeft: (n) => n.offsetLeft | 0,
    offsetTop: (n) => n.offsetTop | 0,
    offsetWidth: (n) => n.offsetWidth | 0,
    offsetHeight: (n) => n.offsetHeight | 0,
    scrollTop: (n) => n.scrollTop | 0,
    scrollHeight: (n) => n.scrollHeight | 0,
    scrollWidth: (n) => n.scrollWidth | 0,
    type: controlType,
    name: (n) => n.getAttribute('name'),
    value: (n) => (n instanceof HTMLInputElement ||
                   n instanceof HTMLSelectElement ||
                   n instanceof HTMLOptionElement ||
                   n instanceof HTMLButtonElement ||
                   n instanceof HTMLTextAreaElement) ? n.value : null,
    checked: (n) => n instanceof HTMLInputElement && n.checked,
    disabled: (n) => n.hasAttribute('disabled'),
    readOnly: (n) => n.hasAttribute('readonly'),
    selectedIndex: (n) => n instanceof HTMLSelectElement ? n.selectedIndex : -1,
    length: (n) => n instanceof HTMLSelectElement ? n.options.length : 0,
    text: (n) => collapse(n.textContent || ''),
    selected: (n) => n instanceof HTMLOptionElement && optionIndex(n) >= 0 &&
        selectOf(n).selectedIndex === optionIndex(n),
    index: optionIndex,
    action: (n) => n.getAttribute('action') || '',
    width: (n) => n.getAttribute('width') || '',
    height: (n) => n.getAttribute('height') || '',
    onclick: (n) => typeof n.onclick === 'function' ||
        n.hasAttribute('onclick'),
    form: (n) => ref(n.form || null),
    parent: (n) => ref(n.parentElement),
    rect: (n) => {
      const r = n.getBoundingClientRect();
      return [Math.round(r.left), Math.round(r.top), Math.round(r.right),
              Math.round(r.bottom)];
    },
  };

  // --- Writes through the platform's own setters ------------------------
  const nativeSetter = (node, property) => {
    for (let proto = Object.getPrototypeOf(node); proto;
         proto = Object.getPrototypeOf(proto)) {
      const descriptor = Object.getOwnPropertyDescriptor(proto, property);
      if (descriptor && descriptor.set) return descriptor.set;
    }
    return null;
  };
  const setProperty = (node, property, value) => {
    const setter = nativeSetter(node, property);
    if (!setter) return false;
    setter.call(node, value);
    noteChange(node, property);
    flush();
    return true;
  };

  // --- Collections ---------------------------------------------------------
  const collection = (spec) => {
    switch (spec.k) {
      case 'all': return document.getElementsByTagName('*');
      case 'forms': return document.forms;
      case 'children': return nodeOf(spec.h).children;
      case 'desc': return nodeOf(spec.h).getElementsByTagName('*');
      case 'options': {
        const select = nodeOf(spec.h);
        return select instanceof HTMLSelectElement ? select.options : [];
      }
      case 'fixed': return spec.hs.map((h) => nodes.get(h)).filter((n) => n);
    }
    throw new Error('unknown collection');
  };
  // The page's shape: elements and their attributes. Its generation counts
  // the changes seen since the first summary read, so the host can keep a
  // read while nothing changed (pages nobody reads pay nothing).
  let shape = 0;
  let shapeObserver = null;
  const shapeGeneration = () => {
    if (!shapeObserver) {
      shapeObserver = new MutationObserver(() => { ++shape; });
      shapeObserver.observe(document, {
        subtree: true, childList: true, attributes: true,
      });
      return ++shape;
    }
    // Changes of this task are not delivered yet: take them now.
    if (shapeObserver.takeRecords().length > 0) ++shape;
    return shape;
  };
  // The answer is the JSON text of one flat list of scalars, small to send
  // and quick to parse: [generation] when the host's read of `known` still
  // holds; else [generation, tag count, tags..., type count, types...,
  // rows...], the types starting with null (type 0: none). A row is an
  // element's handle (less the previous row's handle), its tag name and
  // control type as indexes into the tags and types, then id, class name,
  // name and the extra attributes, 0 standing for a missing text. The
  // elements of a fresh page get consecutive handles, so most handle
  // fields are 1.
  //
  // `wanted` (texts, maybe absent) narrows the rows for a search: those of
  // at least every element whose id, name or one of the `extra` attributes
  // equals one of the texts, or whose class contains one, found by one
  // selector query (wantedSelector) instead of a pass over every element.
  const summaries = (spec, extra, known, wanted) => {
    const generation = shapeGeneration();
    if (known === generation) return JSON.stringify([generation]);
    const {tags, types, rows} =
        summaryRows(narrowed(spec, extra, wanted || []), extra);
    return JSON.stringify(
        [generation, tags.length, ...tags, types.length, ...types].concat(
            rows));
  };
  // A text a selector reads as U+FFFD (a NUL, a lone surrogate) cannot be
  // looked for by one, nor U+FFFD itself, which the host reads a lone
  // surrogate of the page as.
  const unselectable =
      /\0|\uFFFD|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
  const maxSelectorParts = 400;
  const cssString = (text) => '"' +
      text.replace(/["\\\n\r\f]/g,
                   (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') +
      '"';
  // A selector matching at least the elements `wanted` asks for (see
  // summaries): attributes in any namespace (getAttribute reads a
  // namespaced one too), values compared as they are or, for the
  // attributes HTML compares without case, more loosely, the class by
  // substring; all of which only adds rows the host's own matching then
  // drops. Null when it cannot be made: no texts, an empty or unselectable
  // text, an attribute name with a colon (getAttribute reads the prefix as
  // part of the name, a selector does not) or an empty one, or too many
  // parts.
  const wantedSelector = (extra, wanted) => {
    if (wanted.length === 0) return null;
    if (extra.some((name) => name === '' || name.includes(':'))) return null;
    const names = ['id', 'name', ...extra].map((name) => CSS.escape(name));
    // The query tests every part on every element: past a few hundred
    // parts one pass over the elements is cheaper.
    if (wanted.length * (names.length + 1) > maxSelectorParts) return null;
    const parts = [];
    for (const text of wanted) {
      if (text === '' || unselectable.test(text)) return null;
      const value = cssString(text);
      for (const name of names) parts.push('[*|' + name + '=' + value + ']');
      parts.push('[*|class*=' + value + ']');
    }
    return parts.join(',');
  };
  // The elements whose rows a read sends: the collection's, or for the
  // whole document or an element's descendants the matches of the wanted
  // selector, in the same (document) order.
  const narrowed = (spec, extra, wanted) => {
    if (spec.k !== 'all' && spec.k !== 'desc') return collection(spec);
    const selector = wantedSelector(extra, wanted);
    if (selector === null) return collection(spec);
    const root = spec.k === 'all' ? document : nodeOf(spec.h);
    try {
      return root.querySelectorAll(selector);
    } catch (e) {
      return collection(spec);
    }
  };
  // One pass per kind of work over the elements: on a fresh page of a few
  // thousand elements this takes about half the time of one pass doing all
  // of it, each small loop getting hot on its own.
  const summaryRows = (list, extra) => {
    const elements = [];
    for (let i = 0; i < list.length; ++i) {
      const n = list[i];
      if (n && n.nodeType === Node.ELEMENT_NODE) elements.push(n);
    }
    const count = elements.length;
    const width = 6 + extra.length;
    const rows = new Array(count * width);
    let previous = 0;
    for (let i = 0, at = 0; i < count; ++i, at += width) {
      const handle = handleOf(elements[i]);
      rows[at] = handle - previous;
      previous = handle;
    }
    const tags = [];
    const tagIndex = new Map();
    const types = [null];
    const typeIndex = new Map();
    for (let i = 0, at = 0; i < count; ++i, at += width) {
      const n = elements[i];
      const tag = n.tagName;
      let t = tagIndex.get(tag);
      if (t === undefined) {
        t = tags.length;
        tags.push(tag);
        tagIndex.set(tag, t);
      }
      rows[at + 1] = t;
      const type = controlType(n);
      let k = 0;
      if (type !== null) {
        k = typeIndex.get(type);
        if (k === undefined) {
          k = types.length;
          types.push(type);
          typeIndex.set(type, k);
        }
      }
      rows[at + 2] = k;
    }
    for (let i = 0, at = 0; i < count; ++i, at += width) {
      const n = elements[i];
      rows[at + 3] = n.getAttribute('id') || 0;
      rows[at + 4] = n.getAttribute('class') || 0;
      rows[at + 5] = n.getAttribute('name') ?? 0;
      for (let e = 0; e < extra.length; ++e) {
        rows[at + 6 + e] = n.getAttribute(extra[e]) ?? 0;
      }
    }
    return {tags, types, rows};
  };

  // --- Events ----------------------------------------------------------------
  const eventInterfaces = {
    HTMLEvents: 'HTMLEvents', Events: 'Events', UIEvents: 'UIEvents',
    MouseEvents: 'MouseEvents', KeyboardEvents: 'KeyboardEvent',
  };
  const targetRef = (target) => target === document ? 0 : ref(target);
  const describe = (event) => ({
    type: event.type, bubbles: event.bubbles, cancelable: event.cancelable,
    phase: event.eventPhase, target: targetRef(event.target),
    current: targetRef(event.currentTarget),
    prevented: event.defaultPrevented, keyCode: event.keyCode | 0,
    trusted: event.isTrusted,
  });
  const listen = (id, handle, type, capture) => {
    const target = nodeOf(handle);
    const fn = (event) => {
      queued.push({k: 'event', l: id, e: describe(event)});
      flush();
    };
    target.addEventListener(type, fn, capture);
    listeners.set(id, {target, type, capture, fn});
  };
  const unlisten = (id) => {
    const entry = listeners.get(id);
    if (!entry) return;
    entry.target.removeEventListener(entry.type, entry.fn, entry.capture);
    listeners.delete(id);
  };

  // A control's state the host keeps while nothing changes it: disabled,
  // read-only, control type (all three follow attributes, so a change is
  // reported).
  const stateOf = (node) => [getters.disabled(node), getters.readOnly(node),
                             controlType(node)];

  const ops = {
    info: () => [location.href, document.title, document.readyState],
    state: (h) => stateOf(nodeOf(h)),
    // A select list's options: [handle, tagName, value, text] each.
    options: (h) => {
      const select = nodeOf(h);
      if (!(select instanceof HTMLSelectElement)) return [];
      return Array.prototype.map.call(select.options, (o) => [
        handleOf(o), o.tagName, o.value, getters.text(o)]);
    },
    body: () => ref(document.body),
    byId: (id) => ref(document.getElementById(id)),
    active: () => {
      const a = document.activeElement;
      return a && a !== document.body && a !== document.documentElement
          ? ref(a) : null;
    },
    get: (h, property) => {
      const getter = getters[property];
      if (!getter) throw new Error('unknown property');
      return getter(nodeOf(h));
    },
    set: (h, property, value) => setProperty(nodeOf(h), property, value),
    attr: (h, name) => nodeOf(h).getAttribute(name),
    setAttr: (h, name, value) => { nodeOf(h).setAttribute(name, value); },
    removeAttr: (h, name) => {
      const node = nodeOf(h);
      const had = node.hasAttribute(name);
      node.removeAttribute(name);
      return had;
    },
    styleGet: (h, name) => nodeOf(h).style.getPropertyValue(name),
    styleSet: (h, name, value) => {
      nodeOf(h).style.setProperty(name, value);
    },
    stylePos: (h, name) => px(nodeOf(h).style.getPropertyValue(name)),
    length: (spec) => collection(spec).length,
    item: (spec, index) => ref(collection(spec)[index] || null),
    byName: (spec, name) => {
      const found = [];
      for (const n of collection(spec)) {
        if (n.getAttribute('id') === name || n.getAttribute('name') === name) {
          found.push(ref(n));
        }
      }
      return found;
    },
    summaries,
    click: (h) => { nodeOf(h).click(); },
    focus: (h) => { nodeOf(h).focus(); },
    blur: (h) => { nodeOf(h).blur(); },
    insert: (h, where, html) => {
      try {
        nodeOf(h).insertAdjacentHTML(where, html);
        return true;
      } catch (e) {
        return false;
      }
    },
    removeChild: (h, child) => {
      const parent = nodeOf(h);
      const node = nodeOf(child);
      if (node.parentNode !== parent) return false;
      parent.removeChild(node);
      return true;
    },
    // Navigates by a form post of url-encoded `body` (a=1&b=2).
    post: (url, body) => {
      const form = document.createElement('form');
      form.method = 'POST';
      form.action = url;
      form.style.display = 'none';
      const decode = (text) => decodeURIComponent(text.replace(/\+/g, ' '));
      for (const part of body.split('&')) {
        if (!part) continue;
        const at = part.indexOf('=');
        const input = document.createElement('input');
        input.type = 'hidden';
        input.name = decode(at < 0 ? part : part.slice(0, at));
        input.value = at < 0 ? '' : decode(part.slice(at + 1));
        form.appendChild(input);
      }
      (document.body || document.documentElement).appendChild(form);
      HTMLFormElement.prototype.submit.call(form);
    },
    submit: (h) => {
      HTMLFormElement.prototype.submit.call(nodeOf(h));
    },
    dispatch: (h, iface, type, bubbles, cancelable) => {
      const name = eventInterfaces[iface];
      if (!name) throw new Error('unknown event interface');
      const event = document.createEvent(name);
      event.initEvent(type, bubbles, cancelable);
      return nodeOf(h).dispatchEvent(event);
    },
    listen,
    unlisten,
    setOnclick: (h, id) => {
      const node = nodeOf(h);
      node.onclick = id === 0 ? null : () => {
        queued.push({k: 'onclick', l: id});
        flush();
      };
    },
    observe: (on) => { on ? startObserving() : stopObserving(); },
  };

  globalThis.corvanePage = {
    run(op, args, drops) {
      if (waiting.length > 0) takeBinding();
      for (const h of drops) drop(h);
      const fn = ops[op];
      if (!fn) throw new Error('unknown operation');
      const result = fn(...args);
      flush();
      return result === undefined ? null : result;
    },
    // Runs `steps` ([op, args] each) in order, as the separate calls they
    // stand for would: the page's microtasks run between steps and after
    // the last, and the steps' notifications go out in order, as one
    // message, before the answer.
    // The first step runs now, each further one in a microtask queued
    // after the previous step's, and the states of the `watch` handles are
    // taken in the last. The host's call ends with the microtasks its call
    // queued, and its answer is taken by value after them, so the answer
    // [[ok, value] per step, [handle, ...state] per watched handle] is
    // complete by then.
    batch(steps, drops, watch) {
      if (waiting.length > 0) takeBinding();
      for (const h of drops) drop(h);
      const results = [];
      const states = [];
      let at = 0;
      holding = true;
      const next = () => {
        if (at < steps.length) {
          const [op, args] = steps[at++];
          const fn = ops[op];
          try {
            if (!fn) throw new Error('unknown operation');
            const result = fn(...args);
            results.push([true, result === undefined ? null : result]);
          } catch (e) {
            results.push([false, null]);
          }
          flush();
          queueMicrotask(next);
          return;
        }
        for (const h of watch) {
          const node = nodes.get(h);
          if (node) states.push([h, ...stateOf(node)]);
        }
        holding = false;
        flush();
      };
      next();
      return [results, states];
    },
    // The node itself (by reference), for the host's frame lookups.
    node(h) { return nodes.get(h) || null; },
  };
})();
