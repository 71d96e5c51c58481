// String helpers over the class layer's texts and string arrays, and a
// family of published string hash functions.
#pragma once

#include <cstdint>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

// Splits every element of the array in place at every occurrence of the
// separator (case-sensitive); empty pieces stay. An empty separator splits
// nothing.
void SplitStringArray(CStringArray& array, LPCTSTR pszSeparator);
// Appends the text to the array, then splits the whole array.
void SplitString(LPCTSTR pszText, LPCTSTR pszSeparator, CStringArray& array);
// The elements with the separator between neighbours.
void JoinStringArray(const CStringArray& array, LPCTSTR pszSeparator, CString& out);
// True when every byte is '0' to '9' (also for the empty text).
bool IsAllDigits(LPCTSTR pszText);
// nCount random letters A-Z and a-z, none of them one of the excluded
// characters (which must leave at least one letter), drawn from the
// run-time library's generator of the calling thread.
CString RandomLetters(int nCount, LPCTSTR pszExcluded);

// A 31-bit hash of the lower-cased text by one of eight published
// functions: 0 AP, 1 BKDR, 2 DJB, 3 ELF, 4 JS, 5 PJW, 6 RS, 7 SDBM; 0 for a
// selector above 7.
uint32_t ComputeStringHash(uint32_t nSelector, LPCTSTR pszText);
