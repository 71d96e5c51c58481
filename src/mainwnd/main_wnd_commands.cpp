// Account and contact commands of the window menu and the skin: searching
// for a contact, the own profile, changing the password, logging on as a
// new or another user, and the speaker-phone button.
#include <winsock2.h>

#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/logon_dialog_port.h"
#include "mainwnd/ports/password_dialog_port.h"
#include "mainwndres.h"
#include "shell/resourcestrings.h"
#include "skin/skin_button.h"

namespace {

// What a logon dialog left empty: both, the user name, the password.
constexpr UINT kTextNameAndPasswordMissing = 439;
constexpr UINT kTextNameMissing = 440;
constexpr UINT kTextPasswordMissing = 441;

}  // namespace

void CPhonaroDlg::OnSearchContact() {
  if (m_pCallParts) m_pCallParts->ContactDialogs().ShowSearchDialog(CString());
}

void CPhonaroDlg::OnPersonalProfile() {
  if (!(m_pKernel && m_pKernel->IsLoggedOn())) {
    MessageBoxA(m_hWnd, LoadResourceString(IDS_NOT_LOGGED_ON), nullptr, MB_OK);
    return;
  }
  if (m_pCallParts) m_pCallParts->ContactDialogs().EditOwnProfile(this);
}

// Asks again until the server has changed the password and the window
// keeps a non-empty one, or the user cancels.
void CPhonaroDlg::OnChangePassword() {
  if (!(m_pKernel && m_pKernel->IsLoggedOn())) {
    MessageBoxA(m_hWnd, LoadResourceString(IDS_NOT_LOGGED_ON), nullptr, MB_OK);
    return;
  }
  if (!m_services.pPasswordDialog) return;
  for (;;) {
    CString strPassword;
    if (!m_services.pPasswordDialog->RunChangePasswordDialog(m_hWnd, strPassword)) return;
    SetAccountPassword(strPassword);
    CString strKept = GetAccountPassword();
    const bool bKept = !strKept.IsEmpty();
    WipeText(strKept);
    if (bKept) break;
    MessageBoxA(m_hWnd, LoadResourceString(kTextPasswordMissing), nullptr, MB_ICONINFORMATION);
  }
  SaveSettings();
}

void CPhonaroDlg::OnUpdateLoggedOnCommand(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pKernel && m_pKernel->IsLoggedOn()); }

// The dialog registers the new account and logs on by itself; the window
// keeps the account it made.
void CPhonaroDlg::OnLogonAsNewUser() {
  CString strUserName, strPassword;
  if (RunLogonDialogAndKeep(ILogonDialogPort::eNewAccount, false, strUserName, strPassword)) SaveSettings();
}

// Asks until the user gives both a name and a password, or cancels.
void CPhonaroDlg::OnLogonAsAnotherUser() {
  if (!m_services.pLogonDialog) return;
  for (;;) {
    CString strUserName, strPassword;
    if (!m_services.pLogonDialog->RunLogonDialog(m_hWnd, ILogonDialogPort::eExistingAccount, false, strUserName,
                                                 strPassword)) {
      WipeText(strPassword);
      return;
    }
    m_settings.m_strUserName = strUserName;
    const bool bNoPassword = strPassword.IsEmpty();
    SetAccountPassword(strPassword);
    if (!strUserName.IsEmpty() && !bNoPassword) break;
    const UINT nText = strUserName.IsEmpty() && bNoPassword ? kTextNameAndPasswordMissing
                       : strUserName.IsEmpty()               ? kTextNameMissing
                                                             : kTextPasswordMissing;
    MessageBoxA(m_hWnd, LoadResourceString(nText), nullptr, MB_ICONINFORMATION);
  }
  SaveSettings();
}

// Switches every call between the speaker-phone's devices and the usual
// ones.
void CPhonaroDlg::OnSpeakerPhone() {
  // The next key tone opens the device now in use.
  if (m_pCallParts) m_pCallParts->Tones().CloseKeyTones();
  m_bSpeakerPhone = !m_bSpeakerPhone;
  const CString& strInput = m_bSpeakerPhone ? m_settings.m_strInputDeviceSP : m_settings.m_strInputDevice;
  const CString& strOutput = m_bSpeakerPhone ? m_settings.m_strOutputDeviceSP : m_settings.m_strOutputDevice;
  if (m_pApiParts) m_pApiParts->NotifyAudioDevices(strInput, strOutput, m_bSpeakerPhone);
  if (m_pKernel) m_pKernel->ChangeAudioDevices(strInput, strOutput);
  ChangeMixer(strOutput);
  if (auto* pButton = dynamic_cast<CSkinButton2*>(GetSkinWindow("SpeakerPhone"))) pButton->SetSelected(m_bSpeakerPhone);
}
