/*
 * Writes bytes as three characters each and reads such text back, using the text's length to
 * foretell the number of pieces.
 */
#include "base/hextext.h"

#include <cstdio>
#include <new>

void BytesToHexText(const BYTE* pBytes, DWORD dwCount, char chSeparator, CString& strText) {
  strText.Empty();
  strText.Preallocate(int(dwCount * 3));
  for (DWORD i = 0; i < dwCount; ++i) strText.AppendFormat("%02x%c", pBytes[i], chSeparator);
}

void HexTextToBytes(LPCTSTR pszText, char chSeparator, BYTE*& pBuffer, DWORD& dwCount) {
  pBuffer = nullptr;
  dwCount = 0;
  const CString strText(pszText);
  // "0a:ff:" has six characters and expects two pieces. Without its last separator it expects one,
  // and the second piece makes it fail.
  const DWORD dwExpected = DWORD(strText.GetLength() / 3);
  if (dwExpected == 0) return;
  BYTE* pBytes = new (std::nothrow) BYTE[dwExpected];
  if (!pBytes) return;
  // Pieces between separators (empty ones skipped); each must be read as a
  // hexadecimal number, and there must be exactly the expected number.
  const char szSeparator[2] = {chSeparator, '\0'};
  DWORD dwPieces = 0;
  bool bMatches = true;
  int iPos = 0;
  for (CString strPiece = strText.Tokenize(szSeparator, iPos); iPos >= 0;
       strPiece = strText.Tokenize(szSeparator, iPos)) {
    unsigned nValue = 0;
    // The count is tested first, which keeps the write below inside the array.
    if (dwPieces == dwExpected || sscanf(strPiece, "%02x", &nValue) != 1) {
      bMatches = false;
      break;
    }
    pBytes[dwPieces++] = BYTE(nValue);
  }
  if (!bMatches || dwPieces != dwExpected) {
    delete[] pBytes;
    return;
  }
  // Ownership passes to the caller only after a full match.
  pBuffer = pBytes;
  dwCount = dwExpected;
}
