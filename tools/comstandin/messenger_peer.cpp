// The stand-in messenger's automation object, a local server. COM starts it
// with the command line of its registration:
//
//   messengerpeer <contacts> -Embedding
//
// where <contacts> is "signin:friendly|signin:friendly|..." ("-" for an
// empty list); a friendly name "!fail" makes that contact's FriendlyName
// fail. Each start serves one client: the program ends when the client has
// released the objects, and by itself after ten minutes.
#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

#include "standin_dispatch.h"

namespace {

const CLSID kMessengerClass = {0xB69003B3, 0xC55E, 0x4B48, {0x83, 0x6C, 0xBC, 0x59, 0x46, 0xFC, 0x3B, 0x28}};
const IID kMessengerInterface = {0xD50C3186, 0x0F89, 0x48F8, {0xB2, 0x04, 0x36, 0x04, 0x62, 0x9D, 0xEE, 0x10}};
const IID kContactsInterface = {0xE7479A0D, 0xBB19, 0x44A5, {0x96, 0x8F, 0x6F, 0x41, 0xD9, 0x3E, 0xE0, 0xBC}};
const IID kContactInterface = {0xE7479A0F, 0xBB19, 0x44A5, {0x96, 0x8F, 0x6F, 0x41, 0xD9, 0x3E, 0xE0, 0xBC}};

struct TContact {
  std::string strSigninName;
  std::string strFriendlyName;
};
std::vector<TContact> g_contacts;
bool g_bServed = false;

class CContact : public standin::CNamedDispatch {
 public:
  explicit CContact(const TContact& contact)
      : CNamedDispatch(kContactInterface, {L"SigninName", L"FriendlyName"}), m_contact(contact) {}

 protected:
  HRESULT Call(size_t nMember, const std::vector<VARIANT>&, VARIANT& result, EXCEPINFO&) override {
    if (nMember == 0) {
      standin::SetText(result, m_contact.strSigninName);
      return S_OK;
    }
    if (m_contact.strFriendlyName == "!fail") return E_FAIL;
    standin::SetText(result, m_contact.strFriendlyName);
    return S_OK;
  }

 private:
  TContact m_contact;
};

class CContacts : public standin::CNamedDispatch {
 public:
  CContacts() : CNamedDispatch(kContactsInterface, {L"Count", L"Item"}) {}

 protected:
  HRESULT Call(size_t nMember, const std::vector<VARIANT>& arguments, VARIANT& result, EXCEPINFO&) override {
    if (nMember == 0) {
      standin::SetLong(result, long(g_contacts.size()));
      return S_OK;
    }
    const long nIndex = standin::LongArgument(arguments, 0);
    if (nIndex < 0 || size_t(nIndex) >= g_contacts.size()) return DISP_E_BADINDEX;
    standin::SetObject(result, new CContact(g_contacts[size_t(nIndex)]));
    return S_OK;
  }
};

class CMessenger : public standin::CNamedDispatch {
 public:
  CMessenger() : CNamedDispatch(kMessengerInterface, {L"MyContacts"}) { g_bServed = true; }

 protected:
  HRESULT Call(size_t, const std::vector<VARIANT>&, VARIANT& result, EXCEPINFO&) override {
    standin::SetObject(result, new CContacts());
    return S_OK;
  }
};

IDispatch* MakeMessenger() { return new CMessenger(); }

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCommandLine, int) {
  std::string setup = pszCommandLine ? pszCommandLine : "";
  for (const char* pszSwitch : {" -Embedding", " /Embedding"}) {
    const size_t nSwitch = setup.rfind(pszSwitch);
    if (nSwitch != std::string::npos) setup = setup.substr(0, nSwitch);
  }
  if (setup != "-")
    for (const std::string& entry : standin::Split(setup, '|')) {
      const size_t nColon = entry.find(':');
      if (nColon != std::string::npos) g_contacts.push_back({entry.substr(0, nColon), entry.substr(nColon + 1)});
    }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  static standin::CClassFactory factory(&MakeMessenger);
  DWORD dwCookie = 0;
  if (FAILED(CoRegisterClassObject(kMessengerClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &dwCookie)))
    return 1;
  const DWORD dwStart = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    if (g_bServed && standin::g_nServerObjects == 0) break;
    if (GetTickCount() - dwStart > 600000) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  CoRevokeClassObject(dwCookie);
  CoUninitialize();
  return 0;
}
