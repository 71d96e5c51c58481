// The main window's settings and its place on the screen in the profile,
// and the account password it keeps enciphered in memory.
#include "base/stringcrypt.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/window_positions.h"

// Overwrites a plain password before its memory is given back.
void CPhonaroDlg::WipeText(CString& strText) {
  const int nLength = strText.GetLength();
  if (nLength == 0) return;
  volatile char* p = strText.GetBuffer(nLength);
  for (int i = 0; i < nLength; ++i) p[i] = 0;
  strText.ReleaseBuffer(nLength);
  strText.Empty();
}

void CPhonaroDlg::LoadSettings() {
  {
    // The enciphered password is read by the kernel's threads too.
    CSingleLock lock(&m_passwordLock, TRUE);
    ::LoadSettings(m_settings, *m_services.pProfile, *m_services.pSettingsHost);
  }
  if (m_pKernel) m_pKernel->SetConnectionSpeed(m_settings.m_nSpeed);
}

void CPhonaroDlg::SaveSettings() {
  ::SaveSettings(m_settings, *m_services.pProfile, *m_services.pSettingsHost);
  // The devices may have changed with the settings.
  if (GetSafeHwnd()) ChangeMixer(OutputDeviceInUse());
}

// Called on the kernel's threads as well (a reconnect): the enciphered
// bytes are copied under the lock and deciphered outside it.
CString CPhonaroDlg::GetAccountPassword() {
  std::vector<uint8_t> data;
  {
    CSingleLock lock(&m_passwordLock, TRUE);
    data = m_settings.m_passwordData;
  }
  CString strPassword;
  if (data.empty()) return strPassword;
  if (!DecryptString(GetAccountKeyPhrase(), data.data(), DWORD(data.size()), strPassword)) strPassword.Empty();
  std::fill(data.begin(), data.end(), uint8_t(0));
  return strPassword;
}

void CPhonaroDlg::SetAccountPassword(CString& strPassword) {
  FreeAccountPassword();
  BYTE* pBuffer = nullptr;
  DWORD dwLength = 0;
  if (EncryptString(GetAccountKeyPhrase(), strPassword, pBuffer, dwLength) && pBuffer) {
    CSingleLock lock(&m_passwordLock, TRUE);
    m_settings.m_passwordData.assign(pBuffer, pBuffer + dwLength);
  }
  delete[] pBuffer;
  WipeText(strPassword);
}

void CPhonaroDlg::FreeAccountPassword() {
  CSingleLock lock(&m_passwordLock, TRUE);
  std::fill(m_settings.m_passwordData.begin(), m_settings.m_passwordData.end(), uint8_t(0));
  m_settings.m_passwordData.clear();
}

void CPhonaroDlg::SaveWindowPosition() {
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (!::GetWindowPlacement(m_hWnd, &placement)) return;
  const RECT& rc = placement.rcNormalPosition;
  ::SaveWindowPosition(*m_services.pProfile, TWindowRect{rc.left, rc.top, rc.right, rc.bottom});
}

void CPhonaroDlg::RestoreWindowPosition() {
  CRect rcWindow;
  GetWindowRect(&rcWindow);
  // The skin's minimum size is the size of its main view.
  const CSize sizeMinimum = GetViewSize();
  const TRestoredPosition position = ::RestoreWindowPosition(*m_services.pProfile, rcWindow.Width(), rcWindow.Height(),
                                                             GetViewBackgroundMode(), sizeMinimum.cx, sizeMinimum.cy);
  if (position.bCentre) {
    CenterWindow();
  } else {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    placement.showCmd = SW_HIDE;
    placement.rcNormalPosition = RECT{position.rcNormal.nLeft, position.rcNormal.nTop, position.rcNormal.nRight,
                                      position.rcNormal.nBottom};
    ::SetWindowPlacement(m_hWnd, &placement);
  }
  SendMessage(DM_REPOSITION);
}
