/*
 * Puts translated column headings into the stylesheet text, working on a copy.
 */
#include "dialogs/chat_history_stylesheet.h"

#include "xml/xml_text_doc.h"

namespace {

// The brackets are part of the match and are put back: ">Date<" becomes ">Datum<", while "Date"
// inside a longer text or an attribute stays as it is.
void ReplaceHeading(CString& strText, const char* pszHeading, const CString& strTranslation) {
  const CString strEscaped(CXmlTextDoc::EscapeText(strTranslation, 0).c_str());
  strText.Replace(CString(">") + pszHeading + "<", ">" + strEscaped + "<");
}

}  // namespace

CString TranslateChatHistoryStyleSheet(const CString& strStyleSheet, const TChatHistoryHeadings& headings) {
  CString strText = strStyleSheet;
  ReplaceHeading(strText, "Date", headings.strDate);
  ReplaceHeading(strText, "Time", headings.strTime);
  ReplaceHeading(strText, "From", headings.strFrom);
  ReplaceHeading(strText, "To", headings.strTo);
  ReplaceHeading(strText, "Message", headings.strMessage);
  return strText;
}
