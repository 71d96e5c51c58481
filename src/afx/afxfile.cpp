#include "afx/afxfile.h"

CFile::~CFile() { Close(); }

BOOL CFile::Open(LPCTSTR pszFileName, UINT nOpenFlags) {
  Close();
  DWORD dwAccess = GENERIC_READ;
  switch (nOpenFlags & 3) {
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default: break;
  }
  DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
  switch (nOpenFlags & 0x70) {
    case shareExclusive: dwShare = 0; break;
    case shareDenyWrite: dwShare = FILE_SHARE_READ; break;
    case shareDenyRead: dwShare = FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD dwCreation = OPEN_EXISTING;
  if (nOpenFlags & modeCreate) dwCreation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, (nOpenFlags & modeNoInherit) ? FALSE : TRUE};
  HANDLE hFile = CreateFileA(pszFileName, dwAccess, dwShare, &sa, dwCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) return FALSE;
  m_hFile = hFile;
  m_strFileName = pszFileName;
  return TRUE;
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_strFileName.Empty();
}

UINT CFile::Read(void* pBuffer, UINT nCount) {
  DWORD dwRead = 0;
  if (!ReadFile(m_hFile, pBuffer, nCount, &dwRead, nullptr)) return 0;
  return dwRead;
}

BOOL CFile::Write(const void* pBuffer, UINT nCount) {
  DWORD dwWritten = 0;
  return WriteFile(m_hFile, pBuffer, nCount, &dwWritten, nullptr) && dwWritten == nCount;
}

BOOL CFile::Flush() { return FlushFileBuffers(m_hFile); }

ULONGLONG CFile::Seek(LONGLONG nOffset, UINT nFrom) {
  LARGE_INTEGER liOffset, liNew;
  liOffset.QuadPart = nOffset;
  if (!SetFilePointerEx(m_hFile, liOffset, &liNew, nFrom)) return ULONGLONG(-1);
  return ULONGLONG(liNew.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER liZero = {}, liNow;
  if (!SetFilePointerEx(m_hFile, liZero, &liNow, FILE_CURRENT)) return ULONGLONG(-1);
  return ULONGLONG(liNow.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER liSize;
  if (!GetFileSizeEx(m_hFile, &liSize)) return 0;
  return ULONGLONG(liSize.QuadPart);
}
