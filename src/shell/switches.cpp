/*
 * Finds switches and their values in a command line by plain text search. GetSwitchValueIn does
 * the parsing, and the number readers convert the string it returns. Searches run on lowercased
 * copies of the same length, so a position found there also cuts the value out of the original
 * text.
 */
#include "shell/switches.h"

#include <cstdio>
#include <cstdlib>

namespace {

CString Lowered(LPCTSTR psz) {
  CString text(psz);
  // Letters A-Z only, so positions in the copy are positions in the line.
  for (int i = 0; i < text.GetLength(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') text.SetAt(i, char(c - 'A' + 'a'));
  }
  return text;
}

}  // namespace

bool HasSwitchIn(LPCTSTR pszLine, LPCTSTR pszName) {
  const CString name = Lowered(pszName);
  const CString line = Lowered(pszLine);
  for (LPCTSTR pszPrefix : {"-", "/", "+"})
    if (line.Find(CString(pszPrefix) + name) >= 0) return true;
  return false;
}

bool GetSwitchValueIn(LPCTSTR pszLine, LPCTSTR pszName, CString& strValue) {
  const CString original(pszLine);
  const CString line = Lowered(pszLine);
  const CString name = Lowered(pszName);
  int nAt = -1;
  // The order of the prefixes decides, not the place in the line: "+x=1 -x:2" gives 2, because "-"
  // is tried before "+".
  for (LPCTSTR pszPrefix : {"-", "/", "+"}) {
    for (LPCTSTR pszSeparator : {":", "="}) {
      nAt = line.Find(CString(pszPrefix) + name + pszSeparator);
      if (nAt >= 0) break;
    }
    if (nAt >= 0) break;
  }
  if (nAt < 0) return false;
  const int nStart = nAt + name.GetLength() + 2;
  const int nLength = original.GetLength();
  // Two characters are needed for a quoted value, so a single quote at the very end is returned as
  // the value itself. Without a closing quote the value runs to the end of the line.
  if (nLength - nStart >= 2 && original[nStart] == '"') {
    int nEnd = original.Find('"', nStart + 1);
    if (nEnd < 0) nEnd = nLength;
    strValue = original.Mid(nStart + 1, nEnd - nStart - 1);
    return true;
  }
  int nEnd = original.Find(' ', nAt);
  if (nEnd < 0) nEnd = nLength;
  strValue = nEnd > nStart ? original.Mid(nStart, nEnd - nStart) : CString();
  return true;
}

bool GetSwitchIntIn(LPCTSTR pszLine, LPCTSTR pszName, int& nValue) {
  CString value;
  if (!GetSwitchValueIn(pszLine, pszName, value)) return false;
  nValue = atoi(value);
  return true;
}

bool GetSwitchUIntIn(LPCTSTR pszLine, LPCTSTR pszName, unsigned& nValue) {
  CString value;
  if (!GetSwitchValueIn(pszLine, pszName, value)) return false;
  // Read into a local first, so nValue keeps its old content when no number is found.
  unsigned nRead = 0;
  if (sscanf(value, "%u", &nRead) != 1) return false;
  nValue = nRead;
  return true;
}

bool GetSwitchUShortIn(LPCTSTR pszLine, LPCTSTR pszName, unsigned short& nValue) {
  unsigned nRead = 0;
  if (!GetSwitchUIntIn(pszLine, pszName, nRead)) return false;
  nValue = (unsigned short)(nRead & 0xFFFF);
  return true;
}

CString CommandLineArguments(LPCTSTR pszFullLine) {
  const CString line(pszFullLine);
  int i = 0;
  // An opening quote that is never closed makes the whole line the program's path and leaves no
  // arguments.
  if (line.GetLength() > 0 && line[0] == '"') {
    const int nClose = line.Find('"', 1);
    i = nClose < 0 ? line.GetLength() : nClose + 1;
  } else {
    while (i < line.GetLength() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  while (i < line.GetLength() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.Mid(i);
}
