/*
 * Keeps the stylesheet in the own user's folder current and deletes history files. Both start from
 * a path built from the own user's name and return false when none can be had.
 */
#include "dialogs/chat_history_viewer.h"

#include <string>

#include "records/file_system.h"

bool CChatHistoryViewerCore::WriteStyleSheet(const CString& strOwnUser, bool bForce) {
  // Without a getter the revision counts as 1, below kStyleSheetRevision, so the stylesheet is
  // written on each call.
  const int nRevision = m_services.fnGetStyleSheetRevision ? m_services.fnGetStyleSheetRevision() : 1;
  CString strFolder;
  if (!GetAppDataSubfolder(m_services.files, strOwnUser, strFolder)) return false;
  const CString strPath = Zel::Calls::JoinPath(strFolder, "ChatHistory.xsl");
  Zel::Calls::IFileSystem& files = *m_services.files.pFiles;
  // False here means nothing needed writing, so callers cannot take it for a failure.
  if (files.IsFile(strPath) && nRevision >= kStyleSheetRevision && !bForce) return false;

  CString strText;
  if (!m_services.fnLoadStyleSheet || !m_services.fnLoadStyleSheet(strText)) return false;
  if (m_services.fnHeadings) strText = TranslateChatHistoryStyleSheet(strText, m_services.fnHeadings());
  // Written beside and renamed over: a failure leaves the old file whole.
  if (!Zel::Calls::WriteFileReplacing(files, strPath, std::string(strText, size_t(strText.GetLength())))) {
    return false;
  }
  // The revision is raised only after the file was written, so a failed write is tried again next
  // time.
  if (m_services.fnSetStyleSheetRevision && m_services.fnSetStyleSheetRevision(kStyleSheetRevision) &&
      m_services.fnSaveSettings) {
    m_services.fnSaveSettings();
  }
  return true;
}

bool CChatHistoryViewerCore::DeleteHistory(const CString& strOwnUser, const CString& strPartner) {
  CString strPath;
  if (!HistoryPath(strOwnUser, strPartner, strPath)) return false;
  return m_services.files.pFiles->RemoveFile(strPath);
}
