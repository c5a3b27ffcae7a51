// The form-fill client page: shows the stored profile, and on the user's
// confirmation hands it to the add-on (each value encrypted to the
// client's key by the service) and asks it to fill the form.
"use strict";

function kyxTarget(popup) {
  if (popup) return window.external;
  if (window.kyxbho) return window.kyxbho;
  try {
    if (window.parent && window.parent.kyxbho) return window.parent.kyxbho;
  } catch (e) {
    // another origin: fall through
  }
  return window.external;
}

// The add-on publishes its script object into this page when the page's
// document has completed, which in the browser host comes just after this
// page's load event: wait a moment for it (up to five seconds).
async function kyxWaitForTarget(popup) {
  for (let waited = 0; ; waited += 50) {
    const target = kyxTarget(popup);
    if (target && typeof target.GetClientId === "function") return target;
    if (waited >= 5000) return target;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

async function kyxStart(popup) {
  const target = await kyxWaitForTarget(popup);
  const userId = cvQuery("user", "demo");
  try {
    const codes = {
      clientId: await cvCall(target, "GetClientId"),
      clientVersion: await cvCall(target, "GetClientVersion"),
      siteCode: await cvCall(target, "GetSiteCode"),
      channelCode: await cvCall(target, "GetChannelCode"),
      subCode: await cvCall(target, "GetSubCode"),
    };
    cvText("codes", "채널 " + codes.channelCode + " · 버전 " +
                        codes.clientVersion);
    const seed = await cvCall(target, "InitCrypto");
    if (!seed) throw new Error("보안 채널을 만들지 못했습니다");
    await cvCheckChannel(target, seed);
    const profile = await cvPost("/api/profile", { userId: userId });
    const labels = [["name", "이름"], ["phone_no", "휴대폰"], ["zip", "우편번호"],
                    ["addr", "주소"], ["addr_detail", "상세주소"],
                    ["birth", "생년월일"], ["gender", "성별"],
                    ["email", "이메일"]];
    const table = document.getElementById("profile");
    for (const [key, label] of labels) {
      const row = table.insertRow();
      row.insertCell().textContent = label;
      let value = profile[key] || "";
      if (key === "gender") value = value === "M" ? "남" : value === "F" ? "여" : value;
      row.insertCell().textContent = value;
    }
    cvStatus("입력할 정보를 확인해 주세요.");
    document.getElementById("confirm").disabled = false;
    await kyxResize(target, popup);
    document.getElementById("confirm").onclick = async () => {
      try {
        const info = await cvPost("/api/user_info", { userId: userId });
        await cvCall(target, "PutUserInfo", JSON.stringify(info));
        cvStatus("입력 중입니다…");
        await cvCall(target, "NotifyDone", 0);
        cvStatus("입력을 마쳤습니다.");
        // The add-on ends the client; its popup window is closed by the
        // page.
        if (popup) await cvCall(target, "PopupClose");
      } catch (e) {
        cvStatus("오류: " + e.message);
      }
    };
  } catch (e) {
    cvStatus("오류: " + e.message);
  }
  document.getElementById("cancel").onclick = async () => {
    try {
      await cvCall(target, "NotifyDone", 1);
      if (popup) await cvCall(target, "PopupClose");
    } catch (e) {
      // nothing left to close
    }
  };
}

async function kyxResize(target, popup) {
  const width = Math.ceil(document.documentElement.scrollWidth);
  const height = Math.ceil(document.documentElement.scrollHeight);
  try {
    await cvCall(target, popup ? "PopupResize" : "ResizeWindow", width, height);
  } catch (e) {
    // resizing is a nicety
  }
}
