// The request a second start left in the registry ("phonaro protocol").
#include <functional>
#include <utility>

#include "base/identity.h"
#include "base/registry.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/protocol_handover.h"

namespace {

// The hand-over values lie under the product's own key, not the profile.
CString HandoverKeyPath() { return "SOFTWARE\\" + GetBrandCompanyName() + "\\" + GetBrandProductName(); }

class CWindowHandover : public IProtocolHandover {
 public:
  CWindowHandover(CPhonaroDlg& window, std::function<void(const CString&)> fnStartCall)
      : m_window(window), m_fnStartCall(std::move(fnStartCall)) {}
  CString ReadValue(const char* pszName) override {
    return RegGetString(HKEY_CURRENT_USER, HandoverKeyPath(), pszName, "");
  }
  void ClearValue(const char* pszName) override { RegSetString(HKEY_CURRENT_USER, HandoverKeyPath(), pszName, ""); }
  void SetDialText(const CString& strText) override { m_window.SetDialText(strText); }
  CString GetDialText() override { return m_window.GetDialText(); }
  void UpdateControls() override { m_window.UpdateData(FALSE); }
  void ShowMainWindow() override { m_window.ShowMainWindow(); }
  // The number is resolved as the user's typing is; a call that cannot
  // start says why.
  void StartCall(const CString& strText) override { m_fnStartCall(strText); }
  void SendSms(const CString& strNumber, const CString& strText) override {
    m_window.SendSms(strNumber, CString(), CString(), strText);
  }

 private:
  CPhonaroDlg& m_window;
  std::function<void(const CString&)> m_fnStartCall;
};

}  // namespace

LRESULT CPhonaroDlg::OnProtocolMessage(WPARAM, LPARAM) {
  CWindowHandover handover(*this, [this](const CString& strText) {
    if (m_pCallParts) m_pCallParts->Calls().StartCall(0, strText, false, false, nullptr, false, false, nullptr);
  });
  CarryOutHandover(handover);
  return 0;
}
