// The request a second start left in the registry ("phonaro protocol").
#include "base/identity.h"
#include "base/registry.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/protocol_handover.h"

namespace {

// The hand-over values lie under the product's own key, not the profile.
CString HandoverKeyPath() { return "SOFTWARE\\" + GetBrandCompanyName() + "\\" + GetBrandProductName(); }

class CWindowHandover : public IProtocolHandover {
 public:
  explicit CWindowHandover(CPhonaroDlg& window) : m_window(window) {}
  CString ReadValue(const char* pszName) override {
    return RegGetString(HKEY_CURRENT_USER, HandoverKeyPath(), pszName, "");
  }
  void ClearValue(const char* pszName) override { RegSetString(HKEY_CURRENT_USER, HandoverKeyPath(), pszName, ""); }
  void SetDialText(const CString& strText) override { m_window.SetDialText(strText); }
  CString GetDialText() override { return m_window.GetDialText(); }
  void UpdateControls() override { m_window.UpdateData(FALSE); }
  void ShowMainWindow() override { m_window.ShowMainWindow(); }
  // Calls and SMS are started by the window's call control, which is not
  // part of this program yet.
  void StartCall(const CString&) override {}
  void SendSms(const CString&, const CString&) override {}

 private:
  CPhonaroDlg& m_window;
};

}  // namespace

LRESULT CPhonaroDlg::OnProtocolMessage(WPARAM, LPARAM) {
  CWindowHandover handover(*this);
  CarryOutHandover(handover);
  return 0;
}
