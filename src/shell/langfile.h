// A set of translations of the program's English texts into one language,
// and the language files (*.lang) it is read from and written to.
//
// A language file is ANSI text with CR LF line ends; the lines that matter
// start with FILEVERSION=, LANGUAGE=, LANGVERSION=, ORIGINAL= or
// TRANSLATION= (keys in any case), every other line is ignored. "<CR>" and
// "<LF>" inside texts stand for the line-break characters ("<BR>" for CR LF
// in files of format 1). A translation is used only when its printf
// placeholders agree with those of the original.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "afx/afxstr.h"

// True when the translation's printf placeholders agree with the
// original's in number, order and conversion character ("%%" is no
// placeholder; a "%I64d" must stay "%I64d").
bool PlaceholdersMatch(LPCTSTR pszOriginal, LPCTSTR pszTranslation);
// The ISO 639 code of an English language name ("German" -> "de"),
// compared without regard to case; false, with the code untouched, for a
// name the table does not know.
bool LanguageNameToIsoCode(LPCTSTR pszName, CString& strCode);
// The ISO 639 code of a language file's path, from its name
// ("C:\\x\\German.lang" -> "de"); "en" for an empty path or an unknown name.
CString LanguageCodeOfFile(const CString& strPath);

// The language (name, version, file and translations) is one immutable
// record that every change replaces as a whole, so threads that translate
// texts while the user interface switches the language see either the old
// or the new language, never one half loaded.
class CTranslationSet {
 public:
  using TPair = std::pair<CString, CString>;

  CTranslationSet();
  CTranslationSet(const CTranslationSet& other);
  CTranslationSet& operator=(const CTranslationSet& other);

  // A language file named without a folder lies in this folder (ends with a
  // separator); the program sets it to its own folder at start-up.
  static void SetProgramFolder(LPCTSTR pszFolder);
  static CString ResolvePath(LPCTSTR pszPath);

  // Replaces the translations by those of the file. An empty path empties
  // them and returns false (the built-in English). A file that opens is
  // accepted, also without translations; one that does not open leaves
  // the language as it was.
  bool LoadLanguageFile(LPCTSTR pszPath);
  // The same over a file's contents already in memory.
  void LoadLanguageText(const char* pData, size_t nSize);
  // Reads only LANGUAGE and LANGVERSION; true when the file has both (and
  // a FILEVERSION of at least 1).
  bool ReadLanguageFileHeader(LPCTSTR pszPath);
  // Writes the set as a format-2 file (through a temporary file renamed
  // over the old one); false when it cannot be written.
  bool SaveLanguageFile(LPCTSTR pszPath) const;
  // The file's text as SaveLanguageFile writes it.
  std::string LanguageFileText() const;

  // Back to the built-in English: no file, not loaded, no translations.
  void Reset();
  // Takes over name, version, path, loaded flag and translations; the
  // originals recorded for open windows stay.
  void AssignLanguage(const CTranslationSet& other);

  // Empties the translations and adds pairs (name, version and pairs as the
  // translation editor holds them).
  void SetTranslations(LPCTSTR pszName, int nVersion, const std::vector<TPair>& pairs);
  // Adds a pair at the tail; an original already present (in any letter
  // case) gets the new translation and keeps its place and spelling.
  void AddPair(const CString& original, const CString& translation);

  bool Lookup(LPCTSTR pszText, CString& strTranslation) const;
  bool TranslateString(CString& strText) const;

  // The pairs ordered by their case-folded originals (the file's order).
  std::vector<TPair> PairsByKey() const;
  // The pairs in the order they were added.
  std::vector<TPair> PairsInOrder() const { return Current()->pairs; }
  int GetCount() const { return int(Current()->pairs.size()); }

  // The ISO 639 code of the language, from the file's name
  // ("German.lang" -> "de"); "en" when unknown or no file is loaded.
  CString GetLanguageCode() const;
  // The code as a number, first letter times 256 plus the second.
  unsigned GetLanguageId() const;

  // What a translation replaced on a window or menu, keyed by its handle
  // and a number (item, column, part, button, command or submenu).
  void RecordOriginal(uintptr_t nHandle, uintptr_t nNumber, const CString& text);
  bool FindOriginal(uintptr_t nHandle, uintptr_t nNumber, CString& strText) const;

  CString GetLanguageName() const { return Current()->strName; }
  void SetLanguageName(LPCTSTR pszName);
  int GetLanguageVersion() const { return Current()->nVersion; }
  void SetLanguageVersion(int nVersion);
  CString GetFilePath() const { return Current()->strFilePath; }
  bool IsLoaded() const { return Current()->bLoaded; }

 private:
  struct TLanguage {
    CString strName;
    std::vector<TPair> pairs;              // insertion order
    std::map<std::string, size_t> index;   // case-folded original -> place in pairs
    CString strFilePath;
    bool bLoaded = false;
    int nVersion = 0;
    void Add(const CString& original, const CString& translation);
    // The translations of a language file's text.
    void Read(const char* pData, size_t nSize);
    void ClearPairs() {
      pairs.clear();
      index.clear();
    }
  };
  using TLanguagePtr = std::shared_ptr<const TLanguage>;

  static std::string Folded(const CString& text);
  TLanguagePtr Current() const;
  void Publish(std::shared_ptr<TLanguage> pLanguage);
  // A copy of the current language to change and publish.
  std::shared_ptr<TLanguage> Draft() const { return std::make_shared<TLanguage>(*Current()); }

  mutable std::mutex m_lock;  // guards m_pLanguage, the pointer only
  TLanguagePtr m_pLanguage;
  // Only the user interface's thread records and reads originals.
  std::map<std::pair<uintptr_t, uintptr_t>, CString> m_originals;
};
