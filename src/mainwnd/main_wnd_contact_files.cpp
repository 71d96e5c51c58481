// The File menu's contact backup and restore: the open or save dialog, the
// contact file worker that reads or writes the file, and what the window
// does with the worker's outcomes. A restored messenger list's e-mail
// addresses go to the contact-file wizard, which searches them.
#include <memory>

#include "afx/afxfiledlg.h"
#include "contacts/contact_file_system.h"
#include "contacts/kernel_contact_files.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_import.h"
#include "mainwnd/ports/main_window_messages.h"
#include "signalling/message.h"

namespace {

const char kContactFileFilter[] =
    "VCard Files (*.vcf)|*.vcf|Voip contacts (*.pnc)|*.pnc|Messenger contacts (*.ctt)|*.ctt||";
const char kFileErrorCaption[] = "File open error";

}  // namespace

void CMainWndImportParts::CreateContactFileWorker() {
  if (!m_pKernel) return;
  m_pFileKernel = std::make_unique<CKernelContactFiles>(*m_pKernel);
  m_pFileWorker = std::make_unique<CContactFileWorker>(MakeSystemContactFileServices(
      *m_pFileKernel, [this] { return m_pKernel->GetUserName(); }, [this] { return GetOwnProfile(); }));
  RegisterContactFileType();
}

void CMainWndImportParts::RunContactFileDialog(bool bRestore) {
  if (!m_pFileWorker) return;
  const CString strProposed = m_pKernel->GetUserName();
  CFileDialog dialog(bRestore ? TRUE : FALSE, "vcf", strProposed,
                     bRestore ? OFN_HIDEREADONLY | OFN_FILEMUSTEXIST : OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     kContactFileFilter, &m_window);
  if (dialog.DoModal() != IDOK) return;
  // The worker tells the formats apart by the bare, lower-case extension.
  CString strType = dialog.GetFileExt();
  strType.TrimLeft('.');
  strType.MakeLower();
  m_pFileWorker->Start(uintptr_t(m_window.GetSafeHwnd()), MainWindowMessages::kContactFile,
                       bRestore ? CContactFileWorker::eModeImport : CContactFileWorker::eModeExport,
                       dialog.GetPathName(), strType);
}

void CMainWndImportParts::OnContactFileResult(WPARAM wParam, LPARAM lParam) {
  const auto StopRun = [this](CContactFileWorker::EWhich eWhich) {
    if (m_pFileWorker) m_pFileWorker->Stop(eWhich);
  };
  switch (int32_t(wParam)) {
    case eFileContactsAdded:
      StopRun(CContactFileWorker::eStopImport);
      return;
    case eFileEmailsFound: {
      StopRun(CContactFileWorker::eStopImport);
      // The worker's own list, read here and not kept.
      const auto* pAddresses = reinterpret_cast<const CStringArray*>(lParam);
      if (!pAddresses || pAddresses->GetSize() == 0) return;
      CImportContactsDlg& wizard = Wizard(eContactFileWizard);
      wizard.Open(eImportContactFile);
      wizard.OnContactsFound(*pAddresses);
      return;
    }
    case eFileExported:
      StopRun(CContactFileWorker::eStopExport);
      return;
    case eFileOpenFailed:
    case eFileCreateFailed: {
      StopRun(wParam == eFileOpenFailed ? CContactFileWorker::eStopImport : CContactFileWorker::eStopExport);
      const std::unique_ptr<CString> pText(reinterpret_cast<CString*>(lParam));
      if (pText && !pText->IsEmpty())
        ::MessageBoxA(m_window.GetSafeHwnd(), *pText, kFileErrorCaption, MB_OK);
      return;
    }
    default:
      // The kernel's answers to the add requests the import made.
      delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
      return;
  }
}

LRESULT CPhonaroDlg::OnContactFileEvent(WPARAM wParam, LPARAM lParam) {
  // The worker belongs to the import parts, so its outcomes find them.
  if (m_pImportParts) m_pImportParts->OnContactFileResult(wParam, lParam);
  return 0;
}
void CPhonaroDlg::OnBackupContacts() {
  if (m_pImportParts) m_pImportParts->RunContactFileDialog(false);
}
void CPhonaroDlg::OnRestoreContacts() {
  if (m_pImportParts) m_pImportParts->RunContactFileDialog(true);
}
