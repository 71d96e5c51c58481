// CFile: a file of the Windows API behind the class library's open flags.
// Failures are results, not exceptions: Open returns FALSE, Read returns 0,
// Write and Flush return FALSE, and the system's last error says why.
#pragma once

#include "afx/afxstr.h"
#include "afx/afxtypes.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,  // accepted and ignored: CFile is always binary
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  // modeCreate creates the file, emptying an existing one unless
  // modeNoTruncate is given too; without it the file must exist.
  virtual BOOL Open(LPCTSTR pszFileName, UINT nOpenFlags);
  virtual void Close();

  // The number of bytes read, 0 at the end of the file or on failure.
  virtual UINT Read(void* pBuffer, UINT nCount);
  virtual BOOL Write(const void* pBuffer, UINT nCount);
  virtual BOOL Flush();
  // The new position from the start, or (ULONGLONG)-1 on failure.
  virtual ULONGLONG Seek(LONGLONG nOffset, UINT nFrom);
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  void SeekToBegin() { Seek(0, begin); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;

  CString GetFilePath() const { return m_strFileName; }
  operator HANDLE() const { return m_hFile; }  // NOLINT: as callers expect

  HANDLE m_hFile = INVALID_HANDLE_VALUE;

 private:
  CString m_strFileName;
};
