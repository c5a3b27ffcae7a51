/*
 * Builds the two script texts a picture window's page runs: a set-up that hides the report
 * binding, reports the left button and pointer as JSON and defines a drawing function under a
 * given global name, and a call to that function with one picture. The set-up must run in a
 * document before the drawing call does anything there. The C++ side only splices names and
 * filtered values into fixed script text, and the page keeps the drawing state: the current image
 * element and a counter that decides which draw wins.
 */
#include "browser/windows/picture_page_script.h"

namespace corvane {
namespace {

// Only Base64 characters reach the page's script text.
std::string Base64Only(const std::string& text) {
  // Anything but A–Z, a–z, 0–9, '+', '/' and '=' is dropped, because the result is placed inside a
  // double-quoted script string. A quote or backslash there could end the literal. For example
  // `iVBOR"+alert(1)+"w0K=` becomes `iVBOR+alert1+w0K=`, which stays inside the string.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
        (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '=') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string PicturePageSetUpScript(const std::string& binding,
                                   const std::string& draw) {
  // In the script, a global already holding the drawing name makes a second run return at once.
  // Each draw takes a new token from `drawn`, and any load or decode that finishes under an older
  // token is dropped, so only the latest picture is shown. A keyed draw copies the image to a
  // canvas and gives alpha 0 to every pixel whose red, green and blue equal the key exactly. An
  // image that fails to load falls back to the plain source. `dataset.drawn` is set to 'plain' or
  // 'keyed' only once the current image has decoded.
  return R"JS((function(bindingName, drawName) {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(globalThis, drawName)) return;
  const report = globalThis[bindingName];
  delete globalThis[bindingName];
  // The report is put together from primitives: a toJSON on a prototype
  // has nothing to stand in for.
  const quote = JSON.stringify;
  const floor = Math.floor;
  const send = (kind, e) => {
    if (typeof report !== 'function') return;
    report('{"k":' + quote(kind) + ',"x":' + quote(floor(e.clientX)) +
           ',"y":' + quote(floor(e.clientY)) + ',"b":' +
           ((e.buttons & 1) === 1 ? 'true' : 'false') + '}');
  };
  addEventListener('mousemove', e => send('move', e), true);
  addEventListener('mousedown', e => {
    if (e.button !== 0) return;
    e.preventDefault();  // no selection, no dragging of the image
    send('down', e);
  }, true);
  addEventListener('mouseup', e => { if (e.button === 0) send('up', e); },
                   true);
  // Out of the page altogether: nothing under the mouse any more.
  addEventListener('mouseout', e => { if (!e.relatedTarget) send('leave', e); },
                   true);
  addEventListener('dragstart', e => e.preventDefault(), true);
  addEventListener('contextmenu', e => e.preventDefault(), true);

  let view = null;
  let drawn = 0;
  const place = fn => {
    if (document.body) fn();
    else document.addEventListener('DOMContentLoaded', fn, {once: true});
  };
  const ensureView = () => {
    if (view && view.isConnected) return view;
    const style = document.createElement('style');
    style.textContent = 'html,body{margin:0;padding:0;border:0;' +
        'overflow:hidden;background:transparent}' +
        'img{display:block;border:0;user-select:none;cursor:pointer}';
    (document.head || document.documentElement).appendChild(style);
    view = document.createElement('img');
    view.alt = '';
    view.draggable = false;
    document.body.replaceChildren(view);
    return view;
  };
  const finish = (token, img, src, how) => {
    if (token !== drawn) return;
    img.src = src;
    img.decode().catch(() => {}).then(() => {
      if (token === drawn) img.dataset.drawn = how;
    });
  };
  const drawPicture = (src, width, height, key) => place(() => {
    const img = ensureView();
    const token = ++drawn;
    delete img.dataset.drawn;
    if (!src) {
      img.removeAttribute('src');
      img.style.display = 'none';
      return;
    }
    img.style.display = '';
    img.width = width;
    img.height = height;
    if (!key) {
      finish(token, img, src, 'plain');
      return;
    }
    const raw = new Image();
    raw.onload = () => {
      if (token !== drawn) return;
      const canvas = document.createElement('canvas');
      canvas.width = raw.naturalWidth;
      canvas.height = raw.naturalHeight;
      const g = canvas.getContext('2d');
      g.drawImage(raw, 0, 0);
      const data = g.getImageData(0, 0, canvas.width, canvas.height);
      const px = data.data;
      for (let i = 0; i < px.length; i += 4) {
        if (px[i] === key[0] && px[i + 1] === key[1] && px[i + 2] === key[2]) {
          px[i + 3] = 0;
        }
      }
      g.putImageData(data, 0, 0);
      finish(token, img, canvas.toDataURL('image/png'), 'keyed');
    };
    // An image the page cannot read is shown as it is.
    raw.onerror = () => finish(token, img, src, 'plain');
    raw.src = src;
  });
  Object.defineProperty(globalThis, drawName, {
    value: drawPicture, configurable: false, writable: false,
    enumerable: false,
  });
}))JS"
         "(\"" +
         binding + "\", \"" + draw + "\");";
}

std::string PictureDrawScript(const std::string& draw,
                              const WindowPicture& picture,
                              std::optional<ColorRef> color_key) {
  std::string src;
  // An empty picture leaves `src` empty, and the page then hides the image instead of loading it.
  if (!picture.empty()) {
    src = "data:image/png;base64," + Base64Only(picture.png_base64);
  }
  std::string key = "null";
  if (color_key) {
    // The low byte is passed first, then bits 8–15, then bits 16–23, so Rgb(1, 2, 3) becomes
    // [1,2,3] and Rgb(255, 0, 0) becomes [255,0,0].
    key = "[" + std::to_string(*color_key & 0xFF) + "," +
          std::to_string((*color_key >> 8) & 0xFF) + "," +
          std::to_string((*color_key >> 16) & 0xFF) + "]";
  }
  // The call checks that the global is a function, so it does nothing in a document where the
  // set-up has not run.
  return "(() => { const draw = globalThis[\"" + draw +
         "\"]; if (typeof draw === 'function') draw(\"" + src + "\", " +
         std::to_string(picture.size.width) + ", " +
         std::to_string(picture.size.height) + ", " + key + "); })()";
}

}  // namespace corvane
