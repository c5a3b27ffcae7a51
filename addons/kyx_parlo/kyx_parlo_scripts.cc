// The form-fill library's registry scripts and its context-menu script.
#include "addons/kyx_parlo/kyx_parlo_library.h"

namespace corvane {

// %APPID% and %MODULE% are filled in at registration. NoRemove keys stay in place on
// unregistration, while ForceRemove keys are removed with their subtree. The CLSID under the
// helper-object and extension-settings keys repeats kKyxParloBhoClsid literally, so changing the
// constant means changing this text too.
const char kKyxParloAppIdScript[] = R"(
HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'kyx_parlo'
    'kyx_parlo.DLL'
    {
      val AppID = s '%APPID%'
    }
  }
}
HKLM
{
  NoRemove SOFTWARE
  {
    NoRemove Microsoft
    {
      NoRemove Windows
      {
        NoRemove CurrentVersion
        {
          NoRemove Explorer
          {
            NoRemove 'Browser Helper Objects'
            {
              ForceRemove '{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}' = s '파를로 BHO'
              {
                val NoExplorer = d 1
              }
            }
          }
        }
      }
    }
  }
}
HKCU
{
  NoRemove SOFTWARE
  {
    NoRemove Microsoft
    {
      NoRemove Windows
      {
        NoRemove CurrentVersion
        {
          NoRemove Ext
          {
            NoRemove Settings
            {
              ForceRemove '{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}' = s ''
              {
                val Flags = d 0
              }
            }
          }
        }
      }
    }
  }
}
)";

// The CLSID and TypeLib here are literal copies of kKyxParloBhoClsid and kKyxParloLibId; the CLSID
// key names the versioned ProgID, and CurVer points the version-independent one at it.
const char kKyxParloBhoScript[] = R"(
HKCR
{
  kyx_parlo.KyxParloBho.1 = s 'KyxParloBho Class'
  {
    CLSID = s '{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}'
  }
  kyx_parlo.KyxParloBho = s 'KyxParloBho Class'
  {
    CLSID = s '{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}'
    CurVer = s 'kyx_parlo.KyxParloBho.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{5D2E7A41-3C9B-4F06-8E1A-2B7C9D4E6F10}' = s '파를로 BHO'
    {
      ProgID = s 'kyx_parlo.KyxParloBho.1'
      VersionIndependentProgID = s 'kyx_parlo.KyxParloBho'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03}'
    }
  }
}
)";

// Same layout as the add-on class, for kKyxDocumentEventHandlerClsid under the same type library.
const char kKyxDocumentEventHandlerScript[] = R"(
HKCR
{
  kyx_parlo.DocumentEventHandler.1 = s 'DocumentEventHandler Class'
  {
    CLSID = s '{6B9D2E13-7A4C-4E58-B1F2-3C8A5D9E7B21}'
  }
  kyx_parlo.DocumentEventHandler = s 'DocumentEventHandler Class'
  {
    CLSID = s '{6B9D2E13-7A4C-4E58-B1F2-3C8A5D9E7B21}'
    CurVer = s 'kyx_parlo.DocumentEventHandler.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{6B9D2E13-7A4C-4E58-B1F2-3C8A5D9E7B21}' = s 'DocumentEventHandler Class'
    {
      ProgID = s 'kyx_parlo.DocumentEventHandler.1'
      VersionIndependentProgID = s 'kyx_parlo.DocumentEventHandler'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{E4A6C913-2B7D-4F85-9E31-5D8C2A7B6F03}'
    }
  }
}
)";

// The window reached through menuArguments must expose the add-on as kyxbho, and the button is
// found by a literal id, so this id and the one the start button is placed with must stay equal.
const char kKyxContextMenuHtml[] = R"(<script>
try {
  var menuWindow = external.menuArguments;
  var startButton = menuWindow.document.getElementById("kyx_start_button");
  if (startButton) startButton.style.display = "none";
  menuWindow.kyxbho.StartClient(menuWindow.document);
} catch (e) {
}
</script>
)";

}  // namespace corvane
