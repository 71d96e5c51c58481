// The ready-made collections: arrays, lists and maps of texts, pointers and
// numbers, built on the templates of afxtempl.h.
#pragma once

#include "afx/afxstr.h"
#include "afx/afxtempl.h"

class CStringArray : public CArray<CString, const CString&> {};
class CStringList : public CList<CString, const CString&> {};
class CPtrArray : public CArray<void*, void*> {};
class CPtrList : public CList<void*, void*> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {};
class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*> {};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {};
