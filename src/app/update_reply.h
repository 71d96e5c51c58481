// The version server's reply: which files of the program folder are
// missing, older or no longer part of the release. The reader decides line
// by line; what it needs to know about local files it asks the facts
// interface, so the decisions run without a file system.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "base/versionnumber.h"

// What the reader asks about the program folder. Names are plain relative
// names (checked by the reader before they get here).
class IUpdateFacts {
 public:
  virtual bool FileExists(LPCTSTR pszName) = 0;
  // The LANGVERSION of a local language file; false when it cannot be read.
  virtual bool ReadLanguageVersion(LPCTSTR pszName, int& nVersion) = 0;
  // The product version of a local file's version resource.
  virtual bool ReadFileVersion(LPCTSTR pszName, CVersionNumber& version) = 0;
  // The byte sum of the running program's own executable.
  virtual uint32_t ExecutableByteSum() = 0;

 protected:
  ~IUpdateFacts() = default;
};

// One file that needs an update (or, with bDelete, a removal).
struct TUpdateEntry {
  CString strDirectory;      // server directory, from the last DIRECTORY= line
  CString strName;           // relative to the program folder
  CString strLocalVersion;   // empty when the file is missing
  CString strRemoteVersion;
  bool bDelete = false;
  // Where the download lies and how big it is (GetRemoteFileInfo).
  DWORD nSize = 0;
  bool bZip = false;
  bool bSetup = false;
  bool bThird = false;
};

// True for a name that stays inside the program folder: not empty, no
// drive letter or colon, no leading "\" or "/", no ".." anywhere.
bool IsPlainRelativeFileName(LPCTSTR pszName);

// True when a reply line counts: it holds "=", none of < > { } ; ? & and
// not "http://".
bool IsCountingReplyLine(LPCTSTR pszLine);

class CUpdateReplyReader {
 public:
  explicit CUpdateReplyReader(IUpdateFacts& facts) : m_facts(facts) {}

  // Reads one line. Returns true when the line made an entry (the entry is
  // then in `LastEntry`). Lines that do not count, and file lines whose name
  // is not a plain relative name, change nothing.
  bool ReadLine(LPCTSTR pszLine);

  bool IsNewer() const { return m_bNewer; }
  const TUpdateEntry& LastEntry() const { return m_entry; }

 private:
  bool ReadFileLine(const CString& name, const CString& value);

  IUpdateFacts& m_facts;
  CString m_strDirectory;
  bool m_bNewer = false;
  TUpdateEntry m_entry;
};
