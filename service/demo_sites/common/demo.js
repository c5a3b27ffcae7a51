// Demo site recorder: lists every event the form's fields receive and the
// current values, so a person and a test can see what a fill did.
"use strict";
(function () {
  const kinds = ["focus", "blur", "click", "input", "change", "keydown",
                 "keypress", "keyup", "propertychange"];
  function describe(el) {
    return el.id || el.name || el.getAttribute("data-field") || el.className || el.tagName.toLowerCase();
  }
  function log(text) {
    const list = document.getElementById("demo_events");
    if (!list) return;
    const item = document.createElement("li");
    item.textContent = text;
    list.appendChild(item);
  }
  function values() {
    const out = document.getElementById("demo_values");
    if (!out) return;
    const lines = [];
    document.querySelectorAll("input, select").forEach((el) => {
      if (el.type === "radio" || el.type === "checkbox") {
        lines.push(describe(el) + " = " + (el.checked ? "선택" : "-"));
      } else {
        lines.push(describe(el) + " = " + el.value);
      }
    });
    document.querySelectorAll("[data-picked]").forEach((el) => {
      lines.push(describe(el) + " = " + el.getAttribute("data-picked"));
    });
    out.textContent = lines.join("\n");
  }
  window.addEventListener("load", () => {
    document.querySelectorAll("input, select, li, [data-custom]").forEach((el) => {
      for (const kind of kinds) {
        el.addEventListener(kind, (e) => { log(kind + " " + describe(el)); values(); });
      }
    });
    // Custom lists: a click on an item picks it.
    document.querySelectorAll("ul[data-custom] li").forEach((li) => {
      li.addEventListener("click", () => {
        li.parentElement.setAttribute("data-picked", li.textContent);
        values();
      });
    });
    document.querySelectorAll("div[data-custom=checkbox]").forEach((box) => {
      box.addEventListener("click", () => {
        const on = box.getAttribute("data-picked") !== "동의";
        box.setAttribute("data-picked", on ? "동의" : "-");
        box.textContent = (on ? "☑" : "☐") + " 약관 동의";
        values();
      });
    });
    values();
  });
})();
