// Bytes as hexadecimal text and back: the form in which enciphered values
// travel as text. Platform-free.
#pragma once

#include "afx/afxstr.h"
#include "afx/afxtypes.h"

// Each byte as two lower-case hexadecimal digits and the separator, also
// after the last byte: n bytes give 3n characters.
void BytesToHexText(const BYTE* pBytes, DWORD dwCount, char chSeparator, CString& strText);
// Reads that text back into a new array (freed with delete[]); a text that
// does not hold exactly length / 3 pieces of hexadecimal digits gives a
// null array and a count of 0.
void HexTextToBytes(LPCTSTR pszText, char chSeparator, BYTE*& pBuffer, DWORD& dwCount);
