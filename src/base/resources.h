// Reading the resources of an executable module.
//
// CResources collects every user-visible text of a module: dialog titles
// and control texts (extended dialog templates), menu item texts (standard
// menu templates) and string-table entries, each converted to the ANSI code
// page, in the platform's enumeration order. CResString reads one block of
// sixteen strings of a string table, lets them be read and replaced, and
// writes the block back into a module file. CRes loads a module and finds,
// loads, locks and lists its resources.
//
// Modules are loaded as data files, never run, and every template is read
// within the size its resource declares: a template that does not follow
// its format yields the texts up to the point where it departs from it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

class CResources {
 public:
  CResources() = default;
  CResources(const CResources&) = delete;
  CResources& operator=(const CResources&) = delete;
  virtual ~CResources();

  // Loads the module and appends its texts to the list; returns the
  // enumeration result, 0 on failure.
  int LoadTexts(LPCTSTR pszModulePath);

  // The collected texts in collection order; the owner may append its own.
  CStringArray m_texts;

 private:
  static BOOL CALLBACK OnType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam);
  static BOOL CALLBACK OnName(HMODULE hModule, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam);
  void ParseDialog(const BYTE* pData, DWORD dwSize);
  void ParseMenu(const BYTE* pData, DWORD dwSize);
  void ParseStringTable(const BYTE* pData, DWORD dwSize);

  int m_nResult = 0;
  HMODULE m_hModule = nullptr;
};

class CResString {
 public:
  enum EResult {
    eOk = 1000,
    eNoBlock = 1001,
    eOutOfMemory = 1002,
    eNotFound = 1003,
    eLoadFailed = 1004,
    eParseFailed = 1005,
    eModuleFailed = 1006,
    eBadIndex = 1007,
    eConversionFailed = 1008,
    eWriteFailed = 1009,
    eNoBuffer = 1010,
  };
  static constexpr int kStrings = 16;

  CResString() = default;
  CResString(const CResString&) = delete;
  CResString& operator=(const CResString&) = delete;
  virtual ~CResString() = default;

  // Reads string-table block nBlock (strings (nBlock - 1) * 16 to
  // (nBlock - 1) * 16 + 15) of the language.
  int LoadBlock(LPCTSTR pszModulePath, UINT nBlock, WORD wLanguage);
  // The string's length in characters; -1, after a message box, without a
  // block or for an index above 15.
  int GetLength(int nIndex);
  // The string in the ANSI code page, zero-terminated, into a buffer of
  // nBufferSize bytes (eConversionFailed when it does not fit).
  int GetText(int nIndex, char* pBuffer, int nBufferSize);
  // Replaces the string with the text converted from the ANSI code page.
  int SetText(int nIndex, LPCTSTR pszText);
  // Entry 5 of the block; empty when it is empty or no block is loaded.
  CString GetEntryFiveText();
  // Writes the block into the module file, keeping its other resources;
  // -1 and 0 stand for the loaded block's number and language.
  int SaveBlock(LPCTSTR pszFilePath, int nBlock = -1, int nLanguage = 0);

 private:
  struct TBlock {
    UINT nBlock = 0;
    WORD wLanguage = 0;
    std::wstring aStrings[kStrings];
  };

  std::unique_ptr<TBlock> m_pBlock;  // none until a block is loaded
};

// One resource of a module as CRes lists it.
struct TResEntry {
  bool bTypeIsName = false;
  CString strName;  // "%u" of an integer name, else the name
  CString strType;  // "%u" of an integer type, else the name
  CString strExtra;
};

class CRes {
 public:
  CRes() = default;
  CRes(const CRes&) = delete;
  CRes& operator=(const CRes&) = delete;
  virtual ~CRes();

  // Loads m_strModulePath (as a data file) after unloading the old module.
  bool Load();
  void Unload();
  bool Find(UINT nId, LPCTSTR pszType);
  bool LoadFound();
  const void* Lock();
  DWORD GetFoundSize() const;
  // Appends one entry per resource of the module to m_entries.
  bool ListAll();
  HGLOBAL GetLoadedResource() const { return m_hLoaded; }

  CString m_strModulePath;
  CArray<TResEntry, const TResEntry&> m_entries;

 private:
  static BOOL CALLBACK OnType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam);
  static BOOL CALLBACK OnName(HMODULE hModule, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam);

  HGLOBAL m_hLoaded = nullptr;
  HMODULE m_hModule = nullptr;
  HRSRC m_hFound = nullptr;
  const void* m_pLocked = nullptr;
};
