/*
 * Appends chat messages to one XML file per partner, kept in a folder named after the own user.
 * AddMessage does the whole job on each call: it finds the path, loads the old document or starts
 * a new one, settles the history id, adds the message and writes the complete file again. A file
 * that cannot be read is renamed first, so its contents are kept and a new history starts in its
 * place.
 */
#include "dialogs/chat_history.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/user_files.h"
#include "xml/xml_text_doc.h"

using Zel::Calls::IsSafeFileNamePart;
using Zel::Calls::JoinPath;

const char kChatHistoryHeader[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<?xml:stylesheet type='text/xsl' href='chathistory.xsl'?>\r\n"
    "\r\n";

namespace {

constexpr char kTextStyle[] = "font-family:Microsoft Sans Serif; color:#000000;";
// How many numbered names an unreadable file may be moved to.
constexpr int kMaxAsideNames = 100;

// The decimal value of the text; 0 for an empty or non-numeric one.
int DecimalOrZero(const CString& strValue) {
  // Digits before other characters count: "12abc" gives 12, while "abc" and "-3" give 0.
  const char* psz = strValue;
  char* pEnd = nullptr;
  const long n = std::strtol(psz, &pEnd, 10);
  if (pEnd == psz || n < 0 || n > 0x7FFFFFFF) return 0;
  return int(n);
}

// The text is well formed with the root element Log.
bool IsHistoryDocument(CXmlTextDoc& doc) {
  // On success the document's position is left on Log, which AddMessage relies on when it reads
  // and sets attributes.
  if (!doc.IsWellFormed()) return false;
  doc.ResetMainPosition();
  return doc.FindElement("Log");
}

}  // namespace

bool GetAppDataSubfolder(const TChatHistoryServices& services, const CString& strUserName, CString& strFolder) {
  // The user name becomes a folder name, so one that cannot serve as a path part is refused before
  // any folder is made. strFolder is set on success alone.
  if (!IsSafeFileNamePart(strUserName) || !services.fnDataFolder) return false;
  CString strData;
  if (!services.fnDataFolder(strData)) return false;
  const CString strSub = JoinPath(strData, strUserName);
  if (!services.pFiles->EnsureFolder(strSub)) return false;
  strFolder = strSub;
  return true;
}

bool CChatHistory::GetFileName(const CString& strOwnUser, const CString& strPartner, CString& strPath) const {
  if (strOwnUser.IsEmpty() || strPartner.IsEmpty()) return false;
  if (!IsSafeFileNamePart(strPartner)) return false;
  CString strFolder;
  if (!GetAppDataSubfolder(m_services, strOwnUser, strFolder)) return false;
  strPath = JoinPath(strFolder, "ChatHistory_" + strPartner + ".xml");
  return true;
}

bool CChatHistory::MoveAside(const CString& strPath) {
  Zel::Calls::IFileSystem& files = *m_services.pFiles;
  for (int i = 1; i <= kMaxAsideNames; ++i) {
    CString strAside = strPath + ".unreadable";
    if (i > 1) {
      char szNumber[16];
      std::snprintf(szNumber, sizeof(szNumber), "-%d", i);
      strAside += szNumber;
    }
    // The first free name is taken: ".unreadable", then ".unreadable-2" and so on. With all of
    // them in use the result is false and the file stays where it is.
    if (files.IsFile(strAside)) continue;
    return files.RenameOver(strPath, strAside);
  }
  return false;
}

void CChatHistory::AddMessage(int& nHistoryId, const CString& strOwnUser, const CString& strPartner,
                              const CString& strFromDisplayName, const CString& strToDisplayName,
                              const CString& strText) {
  const int64_t nNow = m_services.pClock->NowSeconds();
  if (!m_bKeepHistory || strPartner.IsEmpty()) return;
  CString strPath;
  if (!GetFileName(strOwnUser, strPartner, strPath)) return;

  Zel::Calls::IFileSystem& files = *m_services.pFiles;
  Zel::Calls::RemoveStaleTemporary(files, strPath);
  CXmlTextDoc doc;
  bool bLoaded = false;
  if (files.IsFile(strPath)) {
    std::string contents;
    // SetText takes a C string and would stop at a zero byte, losing the rest at the next write,
    // so such a file counts as unreadable.
    if (files.ReadWholeFile(strPath, contents) && contents.find('\0') == std::string::npos &&
        doc.SetText(contents.c_str()) && IsHistoryDocument(doc)) {
      bLoaded = true;
    } else if (!MoveAside(strPath)) {
      return;  // never write over a history that could not be read
    }
  }

  int nLastId = 0;
  if (bLoaded) {
    nLastId = DecimalOrZero(doc.GetAttribute("LastHistoryID"));
  } else {
    doc.SetText(kChatHistoryHeader);
    doc.AddElement("Log");
    doc.SetAttribute("Username", strPartner);
    doc.SetAttribute("LastHistoryID", 0);
  }
  // The caller passes -1 to begin a new history id and gets the number back. With LastHistoryID 41
  // both become 42; passing 42 next time files the message under the same id and leaves the
  // attribute alone.
  if (nHistoryId == -1) {
    nHistoryId = nLastId + 1;
    doc.SetAttribute("LastHistoryID", nHistoryId);
  }

  tm local{};
  char szDate[32] = "";
  char szTime[32] = "";
  // If the local time cannot be had, the message is still stored, with empty Date and Time.
  if (m_services.pClock->ToLocalTime(nNow, local)) {
    std::strftime(szDate, sizeof(szDate), "%d-%m-%Y", &local);
    std::strftime(szTime, sizeof(szTime), "%H:%M:%S", &local);
  }
  // Moves from Log to its children, so LastHistoryID has to be set before this step.
  doc.IntoElement();
  doc.AddElement("Message");
  doc.SetAttribute("Date", szDate);
  doc.SetAttribute("Time", szTime);
  doc.SetAttribute("HistoryID", nHistoryId);
  doc.IntoElement();
  doc.AddElement("From");
  doc.AddChildElement("User");
  doc.IntoElement();
  doc.SetAttribute("DisplayName", strFromDisplayName);
  // Steps back out of User, so that To becomes a sibling of From and not its child.
  doc.OutOfElement();
  doc.AddElement("To");
  doc.AddChildElement("User");
  doc.IntoElement();
  doc.SetAttribute("DisplayName", strToDisplayName);
  doc.OutOfElement();
  doc.AddElement("Text", strText);
  doc.SetAttribute("Style", kTextStyle);

  const CString strResult = doc.GetText();
  // The length is passed explicitly, and the new text replaces the whole file.
  Zel::Calls::WriteFileReplacing(files, strPath, std::string(strResult, size_t(strResult.GetLength())));
}
