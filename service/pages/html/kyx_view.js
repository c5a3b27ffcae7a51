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

async function kyxStart(popup) {
  const target = kyxTarget(popup);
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
      } catch (e) {
        cvStatus("오류: " + e.message);
      }
    };
  } catch (e) {
    cvStatus("오류: " + e.message);
  }
  document.getElementById("cancel").onclick = () => {
    cvCall(target, "NotifyDone", 1).catch(() => {});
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
