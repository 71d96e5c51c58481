// The Select Language menu, the custom language file, the language editor's
// command, and the re-translation of every open window after the language
// changed.
#include "mainwnd/main_wnd_language.h"

#include "afx/afxfiledlg.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwndres.h"
#include "shell/translationset.h"

namespace {

// The menu's entries for the language list follow "English".
constexpr UINT kFirstListedLanguage = ID_LANGUAGE_ENGLISH + 1;
constexpr UINT kLastListedLanguage = ID_LANGUAGE_ENGLISH + 99;
// The Tools popup of the window menu, which holds Select Language.
constexpr int kToolsPosition = 2;

// The part of a path after its last backslash (or separator).
CString FileNameOf(const CString& strPath) {
  const int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
  return nSlash < 0 ? strPath : strPath.Mid(nSlash + 1);
}

}  // namespace

void CMainWndLanguage::LoadList() {
  CString strFolder = m_window.Services().pSettingsHost ? m_window.Services().pSettingsHost->GetProgramFolder() : "";
  if (!strFolder.IsEmpty() && strFolder.Right(1) != "\\" && strFolder.Right(1) != "/") strFolder += "\\";
  m_list.Load(strFolder, m_window.Settings().m_strCustomLanguageFile);
}

std::vector<std::pair<CString, CString>> CMainWndLanguage::Languages() {
  std::vector<std::pair<CString, CString>> languages;
  CString strName, strPath;
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetName(i, strName) && m_list.GetPath(i, strPath)) languages.emplace_back(strName, strPath);
  return languages;
}

void CMainWndLanguage::RetranslateAll() { m_window.TranslateMainWindow(); }

void CMainWndLanguage::SetSelectedLanguageFile(const CString& strPath) {
  m_window.Settings().m_strSelectedLanguageFile = strPath;
}

// ---- The window's handlers ---------------------------------------------------------------

// The listed languages stand between "English" and the separator above
// "Load custom language file...".
void CPhonaroDlg::BuildLanguageMenu() {
  if (!m_pLanguage) return;
  HMENU hTools = ::GetSubMenu(m_mainMenu.GetSafeHmenu(), kToolsPosition);
  if (!hTools) return;
  HMENU hLanguages = nullptr;
  for (int i = 0, nCount = ::GetMenuItemCount(hTools); i < nCount && !hLanguages; ++i) {
    HMENU hPopup = ::GetSubMenu(hTools, i);
    if (hPopup && ::GetMenuItemID(hPopup, 0) == ID_LANGUAGE_ENGLISH) hLanguages = hPopup;
  }
  if (!hLanguages) return;
  ::SetMenuDefaultItem(hLanguages, ID_LANGUAGE_ENGLISH, FALSE);
  for (UINT nId = kFirstListedLanguage; nId <= kLastListedLanguage; ++nId)
    if (!::DeleteMenu(hLanguages, nId, MF_BYCOMMAND)) break;
  const CLanguageList& list = m_pLanguage->List();
  CString strName;
  for (int k = 0; k < list.GetCount(); ++k)
    if (list.GetName(k, strName))
      ::InsertMenuA(hLanguages, UINT(k + 1), MF_BYPOSITION | MF_STRING, kFirstListedLanguage + UINT(k), strName);
}

void CPhonaroDlg::OnSelectLanguage(UINT nId) {
  CString& strSelected = m_settings.m_strSelectedLanguageFile;
  if (nId == ID_LANGUAGE_ENGLISH) {
    if (strSelected.IsEmpty()) return;
    strSelected.Empty();
    GetTranslationSet().Reset();
  } else {
    CString strPath;
    if (!m_pLanguage || !m_pLanguage->List().GetPath(int(nId - kFirstListedLanguage), strPath)) return;
    if (strPath.CompareNoCase(strSelected) == 0) return;
    // A file that cannot be read leaves the language and the setting as
    // they were.
    if (!GetTranslationSet().LoadLanguageFile(strPath)) return;
    strSelected = strPath;
  }
  TranslateMainWindow();
  SaveSettings();
  SetStartPageNotice(m_settings.m_strUserName, "", 0);
}

void CPhonaroDlg::OnUpdateSelectLanguage(CCmdUI* pCmdUI) {
  if (pCmdUI->m_nID == ID_LANGUAGE_ENGLISH) {
    pCmdUI->SetRadio(!GetTranslationSet().IsLoaded());
    return;
  }
  CString strPath;
  const bool bListed = m_pLanguage && m_pLanguage->List().GetPath(int(pCmdUI->m_nID - kFirstListedLanguage), strPath);
  pCmdUI->SetRadio(bListed && FileNameOf(strPath).CompareNoCase(FileNameOf(m_settings.m_strSelectedLanguageFile)) == 0);
}

void CPhonaroDlg::OnLoadCustomLanguage() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Language files (*.lang)|*.lang|All Files (*.*)|*.*||");
  if (dialog.DoModal() != IDOK) return;
  LoadCustomLanguage(dialog.GetPathName());
}

bool CPhonaroDlg::LoadCustomLanguage(const CString& strPath) {
  CTranslationSet language;
  if (!language.LoadLanguageFile(strPath)) {
    ::MessageBoxA(m_hWnd, "Sorry, this language file could not be loaded", "", MB_OK);
    return false;
  }
  m_settings.m_strCustomLanguageFile = strPath;
  m_settings.m_strSelectedLanguageFile = strPath;
  if (m_pLanguage) m_pLanguage->LoadList();
  BuildLanguageMenu();
  GetTranslationSet().AssignLanguage(language);
  TranslateMainWindow();
  SaveSettings();
  return true;
}

void CPhonaroDlg::OnEditLanguageFile() {
  if (m_services.pShell && m_pLanguage) m_services.pShell->ToggleTranslationEditor(*m_pLanguage);
}

void CPhonaroDlg::OnUpdateEditLanguageFile(CCmdUI* pCmdUI) {
  pCmdUI->SetCheck(m_services.pShell && m_services.pShell->IsTranslationEditorShown() ? 1 : 0);
}

// The windows that stay open across a change of language show it, then the
// pages' texts built from translated strings, then the window itself with
// its pages and menus.
void CPhonaroDlg::TranslateMainWindow() {
  if (m_pCallParts) m_pCallParts->ContactDialogs().Retranslate();
  if (m_pContactDialogParts) m_pContactDialogParts->RetranslateSendContacts();
  if (m_pImportParts) m_pImportParts->Retranslate();
  if (m_services.pShell) m_services.pShell->RetranslateTranslationEditor();
  if (m_pPages && m_pPages->Start().GetSafeHwnd()) {
    m_pPages->Start().UpdateBalance(false, nullptr);
    if (m_pKernel)
      m_pPages->Start().SetContactCount(m_pKernel->GetContactStore().GetCount(),
                                        m_pKernel->GetContactStore().GetOnlineCount());
  }
  if (m_pContactDialogParts) m_pContactDialogParts->Retranslate();
  if (m_pPages && m_pPages->History() && m_pPages->History()->GetSafeHwnd() && m_pKernel && m_pKernel->IsLoggedOn()) {
    m_pPages->History()->ClearHistory(false);
    m_pPages->History()->LoadHistory();
  }
  TranslateWindow(this, true);
}
