// The sign-in library's registry scripts.
#include "addons/vey_lumeno/vey_lumeno_library.h"

namespace corvane {

// In registrar script syntax, keys marked NoRemove stay when the server is unregistered. Keys
// marked ForceRemove are deleted with their subkeys before being written and are removed on
// unregistration. %APPID% is replaced with the application id. The script lists the add-on class
// under Browser Helper Objects, where NoExplorer 1 keeps it out of the shell. It adds a toolbar
// button whose ClsidExtension is the extension class id. Under HKCU it writes a per-user Settings
// entry for the add-on class with Flags 0.
const char kVeyLumenoAppIdScript[] = R"(
HKCR
{
  NoRemove AppID
  {
    '%APPID%' = s 'vey_lumeno'
    'vey_lumeno.DLL'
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
              ForceRemove '{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}' = s '루메노(할벡스) BHO'
              {
                val NoExplorer = d 1
              }
            }
          }
        }
      }
      NoRemove 'Internet Explorer'
      {
        NoRemove Extensions
        {
          ForceRemove '{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}' = s '루메노(할벡스)'
          {
            val 'Default Visible' = s 'yes'
            val 'Text Visible' = s 'yes'
            val ButtonText = s '루메노(할벡스)'
            val CLSID = s '{1FBA04EE-3024-11d2-8F1F-0000F87ABD16}'
            val ClsidExtension = s '{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}'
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
              ForceRemove '{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}' = s ''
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

// Registers a versioned ProgID and a version-independent one whose CurVer points to it. %MODULE%
// becomes the library's path, and Apartment threading means each object is made on its creating
// thread's apartment. The class id is the one listed under Browser Helper Objects above.
const char kVeyLumenoBhoScript[] = R"(
HKCR
{
  dralo.LumenoBho.1 = s '루메노(할벡스) BHO'
  {
    CLSID = s '{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}'
  }
  dralo.LumenoBho = s '루메노(할벡스) BHO'
  {
    CLSID = s '{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}'
    CurVer = s 'dralo.LumenoBho.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{8A1C5E37-4D9B-4E62-A3F7-6B2E8C1D9A54}' = s '루메노(할벡스) BHO'
    {
      ProgID = s 'dralo.LumenoBho.1'
      VersionIndependentProgID = s 'dralo.LumenoBho'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}'
    }
  }
}
)";

// Has the same shape as the add-on script. Its class id is the one the toolbar button entry gives
// as ClsidExtension, so the button creates this class.
const char kVeyLumenoExtensionScript[] = R"(
HKCR
{
  vey_lumeno.VeyLumenoExtension.1 = s 'VeyLumenoExtension Class'
  {
    CLSID = s '{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}'
  }
  vey_lumeno.VeyLumenoExtension = s 'VeyLumenoExtension Class'
  {
    CLSID = s '{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}'
    CurVer = s 'vey_lumeno.VeyLumenoExtension.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{4E2A9C61-8B3D-4F17-95C8-2A6D1E7B3C49}' = s 'VeyLumenoExtension Class'
    {
      ProgID = s 'vey_lumeno.VeyLumenoExtension.1'
      VersionIndependentProgID = s 'vey_lumeno.VeyLumenoExtension'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}'
    }
  }
}
)";

// Has the same shape again. All four class scripts name the same TypeLib id, which ties each class
// to the one type library.
const char kVeyWebViewContainerScript[] = R"(
HKCR
{
  vey_lumeno.WebViewContainer.1 = s 'WebViewContainer Class'
  {
    CLSID = s '{1D7F3B85-9C2E-4A64-B7A1-8E5C3D2F9A16}'
  }
  vey_lumeno.WebViewContainer = s 'WebViewContainer Class'
  {
    CLSID = s '{1D7F3B85-9C2E-4A64-B7A1-8E5C3D2F9A16}'
    CurVer = s 'vey_lumeno.WebViewContainer.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{1D7F3B85-9C2E-4A64-B7A1-8E5C3D2F9A16}' = s 'WebViewContainer Class'
    {
      ProgID = s 'vey_lumeno.WebViewContainer.1'
      VersionIndependentProgID = s 'vey_lumeno.WebViewContainer'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}'
    }
  }
}
)";

// The class id written here equals kVeyDocumentEventHandlerClsid. If the two differ, the
// registered class and the object map would stop matching.
const char kVeyDocumentEventHandlerScript[] = R"(
HKCR
{
  vey_lumeno.DocumentEventHandler.1 = s 'DocumentEventHandler Class'
  {
    CLSID = s '{7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38}'
  }
  vey_lumeno.DocumentEventHandler = s 'DocumentEventHandler Class'
  {
    CLSID = s '{7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38}'
    CurVer = s 'vey_lumeno.DocumentEventHandler.1'
  }
  NoRemove CLSID
  {
    ForceRemove '{7B4D1A96-2F6C-4E83-8D25-9C3A7E1B5D38}' = s 'DocumentEventHandler Class'
    {
      ProgID = s 'vey_lumeno.DocumentEventHandler.1'
      VersionIndependentProgID = s 'vey_lumeno.DocumentEventHandler'
      ForceRemove Programmable
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      TypeLib = s '{9E3C7A15-4B8D-4F26-B1D9-6A2E8C4F3B57}'
    }
  }
}
)";

}  // namespace corvane
