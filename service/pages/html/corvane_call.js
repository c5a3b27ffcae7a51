// Helpers of the service's pages. The add-on's script object may answer a
// call at once or (in the browser host) with a promise; every call goes
// through cvCall, which works either way.
"use strict";

async function cvCall(target, name, ...args) {
  if (!target || typeof target[name] !== "function") {
    throw new Error(name + " 호출을 사용할 수 없습니다");
  }
  return await Promise.resolve(target[name](...args));
}

// POSTs form fields to the service and returns the JSON reply.
async function cvPost(path, fields) {
  const body = Object.entries(fields)
    .map(([k, v]) => encodeURIComponent(k) + "=" + encodeURIComponent(v))
    .join("&");
  const reply = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: body,
  });
  if (!reply.ok) throw new Error((await reply.text()).trim());
  return reply.json();
}

function cvQuery(name, fallback) {
  const value = new URLSearchParams(window.location.search).get(name);
  return value === null || value === "" ? fallback : value;
}

function cvText(id, text) {
  const element = document.getElementById(id);
  if (element) element.textContent = text;
}

function cvStatus(text) {
  cvText("status", text);
}

// Checks the channel both ways: the service encrypts under the key it
// unwrapped from the seed and the add-on decrypts.
async function cvCheckChannel(target, seed) {
  const probe = "보안 채널 확인";
  const reply = await cvPost("/api/encrypt", { seed: seed, text: probe });
  const plain = await cvCall(target, "DecryptText", reply.cipher);
  if (plain !== probe) throw new Error("보안 채널을 확인하지 못했습니다");
}
