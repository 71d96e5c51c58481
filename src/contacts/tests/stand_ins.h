// The stand-ins of the other programs, as the Windows tests start and
// register them in their own Wine prefix: the other messenger's window
// program (tools/skypepeer), the messenger's automation object (a local
// server) and the mail program's object model (an in-process server), both
// of tools/comstandin.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <string>

#include "testkit/testkit.h"
#include "testkit/wait.h"

// A message-only window of its own class whose user data is the owner.
inline HWND CreateMessageWindow(const char* pszClass, WNDPROC pfnProc, void* pOwner) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = pfnProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = pszClass;
  RegisterClassA(&windowClass);
  const HWND hWnd =
      CreateWindowA(pszClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
  SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pOwner));
  return hWnd;
}

// The stand-in messenger as a process of its own, closed at the end.
class CSkypeStandIn {
 public:
  CSkypeStandIn(const std::string& strMode, const std::string& strModel) {
    std::string command = "\"" + testkit::ModuleDirectory() + "skypepeer.exe\" " + strMode + " " + strModel;
    STARTUPINFOA startup = {sizeof startup};
    m_bStarted = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info);
    m_bStarted = m_bStarted && testkit::WaitUntil([] { return FindWindowA("PhonaroSkypeStandIn", nullptr) != nullptr; });
  }
  ~CSkypeStandIn() {
    if (!m_info.hProcess) return;
    if (const HWND hWnd = FindWindowA("PhonaroSkypeStandIn", nullptr)) PostMessageA(hWnd, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(m_info.hProcess, testkit::kDeadlineMs) != WAIT_OBJECT_0) TerminateProcess(m_info.hProcess, 9);
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
  }
  bool m_bStarted = false;

 private:
  PROCESS_INFORMATION m_info = {};
};

// Registers a class in the prefix for the time of a test.
class CClassRegistration {
 public:
  CClassRegistration(const char* pszClass, const char* pszServerKey, const std::string& strServer) {
    m_strKey = std::string("CLSID\\") + pszClass;
    const std::string serverKey = m_strKey + "\\" + pszServerKey;
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, serverKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) != 0)
      return;
    m_bDone = RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(strServer.c_str()),
                             DWORD(strServer.size() + 1)) == 0;
    const char szModel[] = "Apartment";
    RegSetValueExA(hKey, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(szModel), sizeof szModel);
    RegCloseKey(hKey);
  }
  ~CClassRegistration() { RegDeleteTreeA(HKEY_CLASSES_ROOT, m_strKey.c_str()); }
  bool m_bDone = false;

 private:
  std::string m_strKey;
};

const char kMessengerClass[] = "{B69003B3-C55E-4B48-836C-BC5946FC3B28}";
const char kMailClass[] = "{0006F03A-0000-0000-C000-000000000046}";

// The stand-in messenger with its contacts, its type library registered so
// that its interfaces cross the process boundary.
class CMessengerStandIn {
 public:
  explicit CMessengerStandIn(const std::string& strContacts)
      : m_class(kMessengerClass, "LocalServer32",
                "\"" + testkit::ModuleDirectory() + "messengerpeer.exe\" " + strContacts) {
    const std::string path = testkit::ModuleDirectory() + "messenger_standin.tlb";
    const std::wstring widePath(path.begin(), path.end());
    m_bDone = m_class.m_bDone && SUCCEEDED(LoadTypeLibEx(widePath.c_str(), REGKIND_REGISTER, &m_pLibrary));
  }
  ~CMessengerStandIn() {
    if (!m_pLibrary) return;
    TLIBATTR* pAttributes = nullptr;
    if (SUCCEEDED(m_pLibrary->GetLibAttr(&pAttributes))) {
      UnRegisterTypeLib(pAttributes->guid, pAttributes->wMajorVerNum, pAttributes->wMinorVerNum, pAttributes->lcid,
                        pAttributes->syskind);
      m_pLibrary->ReleaseTLibAttr(pAttributes);
    }
    m_pLibrary->Release();
  }
  bool m_bDone = false;

 private:
  CClassRegistration m_class;
  ITypeLib* m_pLibrary = nullptr;
};

struct TComScope {
  TComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~TComScope() { CoUninitialize(); }
};
