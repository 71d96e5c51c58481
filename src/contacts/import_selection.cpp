/*
 * Keeps the wizard's lists of chosen contacts in step with its check boxes and shapes the texts it
 * sends. OnChecked sorts an item into one list by the mode and, for searched imports, by what the
 * import table knows of it. OnUnchecked does not repeat that decision but tries the lists in turn.
 * Both must therefore derive the same value from an item: its address, or its whole text for phone
 * entries and SMS picks.
 */
#include "contacts/import_selection.h"

#include <cstring>

namespace {

const char* const kSkypeMarks[] = {"<#NA#>", "<#ONLINE#>", "<#OFFLINE#>", "<#AWAY#>", "<#SKYPEOUT#>"};
// Index of the SkypeOut mark in kSkypeMarks; it has to follow when that array is reordered.
constexpr int kSkypeOutMark = 4;

}  // namespace

bool IsSearchedImport(EImportMode eMode) {
  return eMode == eImportMessengerCheck || eMode == eImportMessenger || eMode == eImportMessengerAuto ||
         eMode == eImportOutlook;
}

bool ArrayContains(const CStringArray& array, const CString& strText) {
  for (int i = 0; i < array.GetSize(); ++i)
    if (array[i] == strText) return true;
  return false;
}

bool RemoveFirst(CStringArray& array, const CString& strText) {
  for (int i = 0; i < array.GetSize(); ++i) {
    if (array[i] == strText) {
      array.RemoveAt(i);
      return true;
    }
  }
  return false;
}

void TImportSelection::ClearChoices() {
  usersToAdd.RemoveAll();
  phoneEntries.RemoveAll();
  invitations.RemoveAll();
}

void TImportSelection::OnUnchecked(EImportMode eMode, const CString& strText) {
  const bool bSkype = eMode == eImportSkype;
  const CString value = bSkype ? strText : FoundLineAddress(strText);
  RemoveFirst(invitations, value);
  RemoveFirst(usersToAdd, value);
  RemoveFirst(phonebookPicks, value);
  // OnChecked puts no Skype line into the two lists below, so in that mode there is no text to
  // look for.
  const CString whole = bSkype ? CString() : strText;
  RemoveFirst(phoneEntries, whole);
  RemoveFirst(smsPicks, whole);
}

void TImportSelection::OnChecked(EImportMode eMode, const CString& strText, CImportTable& table) {
  if (eMode == eImportSkype) {
    // The item shows the line without its mark, so each seen line is stripped before comparing:
    // "ann<#AWAY#>" matches the item "ann" and becomes an invitation, while a SkypeOut line goes
    // to the users to add.
    for (int i = 0; i < seenSkypeLines.GetSize(); ++i) {
      CString line = seenSkypeLines[i];
      for (int nMark = 0; nMark < int(sizeof kSkypeMarks / sizeof *kSkypeMarks); ++nMark) {
        if (line.Find(kSkypeMarks[nMark]) < 0) continue;
        line.Replace(kSkypeMarks[nMark], "");
        if (line == strText) (nMark == kSkypeOutMark ? usersToAdd : invitations).Add(line);
        break;
      }
    }
    return;
  }
  if (eMode == eImportSmsPicker) {
    smsPicks.Add(strText);
    return;
  }
  const CString address = FoundLineAddress(strText);
  if (eMode == eImportPhonebook) {
    phonebookPicks.Add(address);
    return;
  }
  if (!IsSearchedImport(eMode)) return;
  CContact entry;
  // The first entry that matches decides, its e-mail address being tried before its first number.
  // A phone entry is kept by its whole text, since OnUnchecked removes it by that.
  for (size_t i = 0; table.GetAt(i, entry); ++i) {
    if (entry.m_strEmail == address) {
      usersToAdd.Add(address);
      return;
    }
    if (entry.m_astrNumbers[0] == address) {
      phoneEntries.Add(strText);
      return;
    }
  }
  // Reached when the table has no entry for the address.
  invitations.Add(address);
}

char FoldCharacter(char ch) {
  // Bytes above 0x7F can be negative as char, which would upset the range comparisons.
  const unsigned char c = static_cast<unsigned char>(ch);
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return ch;
  // strchr also finds the terminating zero, so a zero byte is excluded here and in the table
  // search; it ends up as a blank.
  if (c != 0 && std::strchr("\n\r !&(),./:;=?\\", c)) return ch;
  struct TFold {
    const char* pszFrom;  // Windows-1252 bytes
    char chTo;
  };
  static const TFold kFolds[] = {
      {"\xC4\xC5\xC6", 'A'},         {"\xC7", 'C'}, {"\xC9", 'E'}, {"\xD1", 'N'},
      {"\xD6", 'O'},                 {"\xDC", 'U'}, {"\xE0\xE1\xE2\xE4\xE5\xE6", 'a'},
      {"\xE7\xA2", 'c'},             {"\xE8\xE9\xEA\xEB", 'e'},    {"\xEC\xED\xEE\xEF", 'i'},
      {"\xF1", 'n'},                 {"\xF2\xF3\xF4\xF6", 'o'},    {"\xF9\xFA\xFB\xFC", 'u'},
      {"\xFF\xA5", 'y'},             {"\xA3", 'P'}, {"\x83", 'F'},
  };
  for (const TFold& fold : kFolds)
    if (c != 0 && std::strchr(fold.pszFrom, c)) return fold.chTo;
  return ' ';
}

void FoldText(CString& strText) {
  // One byte replaces one byte, so the length stays the same while the loop runs.
  for (int i = 0; i < strText.GetLength(); ++i) strText.SetAt(i, FoldCharacter(strText[i]));
}

CString FillInvitationFields(CString strText, const TInvitationFields& fields) {
  strText.Replace("[website]", fields.strWebsite);
  strText.Replace("[label]", fields.strProduct);
  strText.Replace("[username]", fields.strUserName);
  strText.Replace("[displayname]", fields.strDisplayName);
  return strText;
}

CString DownloadAddress(CString strClientUrl) {
  strClientUrl.Replace("client", "download");
  return strClientUrl;
}

void SplitSkypeOutLine(const CString& strLine, CString& strName, CString& strNumber) {
  const int nOpen = strLine.Find('<');
  // For "Bob <123>" the "<" is at 4 and Left(3) gives "Bob" without the blank. A line without "<",
  // or starting with it, has an empty name.
  strName = nOpen > 0 ? strLine.Left(nOpen - 1) : CString();
  strNumber = FoundLineAddress(strLine);
}

CString PhoneEntryKey(const CContact& entry) { return entry.m_strUserName + "<" + entry.m_astrNumbers[0] + ">"; }
