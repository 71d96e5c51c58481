// The main window's side of the speed-dial list: the list the program gave
// the pages is the logged-on user's from log-on to log-off, and a slot
// typed into the dial box calls its contact.
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"

namespace {

CSpeedDialList* SpeedDialOf(const TMainWindowServices& services) {
  return services.pPages ? services.pPages->contacts.pSpeedDial : nullptr;
}

}  // namespace

void CPhonaroDlg::LoadPagesSpeedDial(const CString& strUserName) {
  // Before the contacts arrive: their rows are made with their slots.
  if (CSpeedDialList* pList = SpeedDialOf(m_services)) pList->Load(strUserName);
}

void CPhonaroDlg::ClearPagesSpeedDial() {
  if (CSpeedDialList* pList = SpeedDialOf(m_services)) pList->Clear();
}

bool CPhonaroDlg::FindSpeedDialContact(const CString& strText, CContact& contact) {
  CSpeedDialList* pList = SpeedDialOf(m_services);
  CString strSlot = strText;
  strSlot.Trim();
  return pList && m_pKernel && !strSlot.IsEmpty() && pList->ResolveSlot(m_pKernel->GetContactStore(), strSlot, contact);
}

bool CMainWndCallParts::FindSpeedDialContact(const CString& strKey, CContact& contact) {
  return m_window.FindSpeedDialContact(strKey, contact);
}
