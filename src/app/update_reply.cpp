/*
 * Decides from the reply's lines which local files must be fetched or removed. ReadLine drops
 * lines that do not count, remembers the current server directory and handles deletions; the
 * remaining lines go to ReadFileLine, which picks a comparison by the file's name and value. The
 * order of lines matters, since a directory applies to the file lines after it. Once set, the
 * newer flag stays set for the reader's lifetime.
 */
#include "app/update_reply.h"

#include <cstdlib>

namespace {

bool StartsWithNoCase(const CString& text, LPCTSTR pszPrefix) {
  const CString prefix(pszPrefix);
  return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

bool EndsWithNoCase(const CString& text, LPCTSTR pszSuffix) {
  const CString suffix(pszSuffix);
  return text.GetLength() >= suffix.GetLength() && text.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
}

}  // namespace

bool IsPlainRelativeFileName(LPCTSTR pszName) {
  const CString name(pszName);
  if (name.IsEmpty()) return false;
  if (name[0] == '\\' || name[0] == '/') return false;
  if (name.Find(':') >= 0) return false;
  // Two dots are refused anywhere, so a harmless name such as "a..b.dll" fails too.
  if (name.Find("..") >= 0) return false;
  return true;
}

bool IsCountingReplyLine(LPCTSTR pszLine) {
  const CString line(pszLine);
  if (line.Find('=') < 0) return false;
  if (line.FindOneOf("<>{};?&") >= 0) return false;
  return line.Find("http://") < 0;
}

bool CUpdateReplyReader::ReadLine(LPCTSTR pszLine) {
  const CString line(pszLine);
  if (!IsCountingReplyLine(line)) return false;
  if (StartsWithNoCase(line, "DIRECTORY=")) {
    m_strDirectory = line.Mid(10);
    return false;
  }
  if (StartsWithNoCase(line, "DELETE=")) {
    const CString name = line.Mid(7);
    // A file that is already gone needs no removal and does not make the release newer.
    if (!IsPlainRelativeFileName(name) || !m_facts.FileExists(name)) return false;
    m_bNewer = true;
    m_entry = TUpdateEntry();
    m_entry.strName = name;
    m_entry.bDelete = true;
    return true;
  }
  // The split is at the first "=", so the value may hold more of them.
  const int nEquals = line.Find('=');
  return ReadFileLine(line.Left(nEquals), line.Mid(nEquals + 1));
}

bool CUpdateReplyReader::ReadFileLine(const CString& name, const CString& value) {
  if (!IsPlainRelativeFileName(name)) return false;
  TUpdateEntry entry;
  entry.strDirectory = m_strDirectory;
  entry.strName = name;
  entry.strRemoteVersion = value;
  bool bNeeded = false;
  // A missing file is needed whatever its value says; the remote version then stays as the raw
  // text.
  if (!m_facts.FileExists(name)) {
    bNeeded = true;
  } else if (EndsWithNoCase(name, ".lang")) {
    int nLocal = 0;
    const int nRemote = atoi(value);
    if (!m_facts.ReadLanguageVersion(name, nLocal)) return false;
    bNeeded = nLocal < nRemote;
    entry.strLocalVersion.Format("%d", nLocal);
    entry.strRemoteVersion.Format("%d", nRemote);
  } else if (StartsWithNoCase(value, "CS:")) {
    // "CS:1234" gives 1234. The sum compared is that of the running executable, whatever name the
    // line has, and any difference counts, not just a higher number.
    const uint32_t nRemote = uint32_t(strtoul(value.Mid(3), nullptr, 10));
    const uint32_t nLocal = m_facts.ExecutableByteSum();
    bNeeded = nRemote != nLocal;
    entry.strLocalVersion.Format("Checksum %u", nLocal);
    entry.strRemoteVersion.Format("Checksum %u", nRemote);
  } else {
    CVersionNumber local;
    CVersionNumber remote;
    // A version that cannot be read on either side means no update.
    if (!m_facts.ReadFileVersion(name, local) || !remote.Parse(value)) return false;
    bNeeded = remote > local;
    entry.strLocalVersion = local.Format();
    entry.strRemoteVersion = remote.Format();
  }
  if (!bNeeded) return false;
  m_bNewer = true;
  m_entry = entry;
  return true;
}
