// Escaping, entities, element-name encoding and files of CXmlTextDoc.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "xml/xml_text_doc.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// The temporary file a save writes before it takes the target's name.
std::string TemporaryPath(const char* pszPath) { return std::string(pszPath) + ".tmp"; }

// Writes the stream's buffer out and waits until the system has the bytes
// on the disk, so that the rename that follows never names a file whose
// contents are still in flight.
bool FlushToDisk(FILE* pFile) {
  if (fflush(pFile) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(pFile)) == 0;
#else
  return fsync(fileno(pFile)) == 0;
#endif
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// True when an entity reference starts at p: "&", a letter, "#", "_" or
// ":", then letters, digits, "_", ":", "-" or ".", up to ";".
bool StartsReference(const char* p) {
  const unsigned char c = (unsigned char)p[1];
  if (!(IsLetter(c) || c == '#' || c == '_' || c == ':')) return false;
  for (const char* q = p + 2; *q; ++q) {
    const unsigned char d = (unsigned char)*q;
    if (d == ';') return true;
    if (!(IsLetter(d) || IsDigit(d) || d == '_' || d == ':' || d == '-' || d == '.')) return false;
  }
  return false;
}

// The byte of a character code in the ANSI code page (Windows-1252, the
// program's): the codes it shares with Unicode (1-127, 160-255) and the
// characters it keeps in 128-159 (the euro sign, typographic quotes and
// dashes...); other codes have no byte here.
bool CodeToByte(unsigned long nCode, char& c) {
  static const unsigned short kHighBlock[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (nCode == 0) return false;
  if (nCode < 128 || (nCode >= 160 && nCode <= 255)) {
    c = char(nCode);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHighBlock[i] && kHighBlock[i] == nCode) {
      c = char(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string CXmlTextDoc::EscapeText(const char* pszText, int nFlags) {
  std::string out;
  if (!pszText) return out;
  const size_t nLength = strlen(pszText);
  out.reserve(nLength + nLength / 10 + 7);
  const bool bQuotes = (nFlags & MNF_ESCAPEQUOTES) != 0;
  for (const char* p = pszText; *p; ++p) {
    switch (*p) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&':
        if ((nFlags & MNF_WITHREFS) && StartsReference(p))
          out += '&';
        else
          out += "&amp;";
        break;
      case '\'': out += bQuotes ? "&apos;" : "'"; break;
      case '"': out += bQuotes ? "&quot;" : "\""; break;
      default: out += *p; break;
    }
  }
  return out;
}

std::string CXmlTextDoc::DecodeEntities(const char* p, size_t n) {
  std::string out;
  out.reserve(n);
  static const struct {
    const char* pszName;
    char c;
  } kEntities[] = {{"&lt;", '<'}, {"&amp;", '&'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != '&') {
      out += p[i];
      continue;
    }
    bool bDone = false;
    for (const auto& entity : kEntities) {
      const size_t nName = strlen(entity.pszName);
      if (i + nName <= n && memcmp(p + i, entity.pszName, nName) == 0) {
        out += entity.c;
        i += nName - 1;
        bDone = true;
        break;
      }
    }
    if (bDone) continue;
    if (i + 1 < n && p[i + 1] == '#') {
      // "&#" digits or "&#x" hex digits, with ";" within seven characters.
      size_t j = i + 2;
      const bool bHex = j < n && p[j] == 'x';
      if (bHex) ++j;
      unsigned long nCode = 0;
      size_t nDigits = 0;
      while (j < n && j - i <= 7 &&
             (IsDigit((unsigned char)p[j]) || (bHex && strchr("abcdefABCDEF", p[j]) && p[j]))) {
        const char d = p[j];
        nCode = nCode * (bHex ? 16 : 10) + (IsDigit((unsigned char)d) ? d - '0' : (d | 0x20) - 'a' + 10);
        ++j;
        ++nDigits;
      }
      char c = 0;
      if (nDigits > 0 && j < n && p[j] == ';' && j - i <= 7 && CodeToByte(nCode, c)) {
        out += c;
        i = j;
        continue;
      }
    }
    out += '&';
  }
  return out;
}

CString CXmlTextDoc::EncodeName(const char* pszText) {
  std::string out;
  for (const char* p = pszText ? pszText : ""; *p; ++p) {
    const unsigned char c = (unsigned char)*p;
    if (IsLetter(c) || IsDigit(c)) {
      out += char(c);
    } else {
      char sz[8];
      snprintf(sz, sizeof(sz), "_x%.4x_", unsigned(c));
      out += sz;
    }
  }
  return CString(out.c_str(), int(out.size()));
}

CString CXmlTextDoc::DecodeName(const char* pszName) {
  std::string out;
  const char* s = pszName ? pszName : "";
  const size_t n = strlen(s);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] != '_' || n - i - 1 < 6) {
      out += s[i];
      continue;
    }
    unsigned int nValue = 0;
    if (sscanf(s + i + 2, "%4x", &nValue) == 1) {
      out += char(nValue & 0xFF);
      i += 6;
    }
    // Without a number the underscore is dropped.
  }
  return CString(out.c_str(), int(out.size()));
}

bool CXmlTextDoc::LoadFile(const char* pszPath) {
  if (pszPath && *pszPath) {
    // A save killed midway left its temporary file behind.
    std::error_code ignored;
    std::filesystem::remove(TemporaryPath(pszPath), ignored);
  }
  FILE* pFile = pszPath ? fopen(pszPath, "rb") : nullptr;
  if (!pFile) {
    m_result = strerror(pszPath ? errno : ENOENT);
    return false;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pFile)) > 0) text.append(buffer, n);
  const bool bError = ferror(pFile) != 0;
  fclose(pFile);
  if (bError) {
    m_result = strerror(EIO);
    return false;
  }
  m_text.swap(text);
  char sz[32];
  snprintf(sz, sizeof(sz), "%s%d bytes", "", int(m_text.size()));
  m_result = sz;
  return ParseDocument();
}

bool CXmlTextDoc::SaveFile(const char* pszPath) {
  if (!pszPath || !*pszPath) {
    m_result = strerror(ENOENT);
    return false;
  }
  const std::string temp = TemporaryPath(pszPath);
  FILE* pFile = fopen(temp.c_str(), "wb");
  if (!pFile) {
    m_result = strerror(errno);
    return false;
  }
  bool bOk = (m_text.empty() || fwrite(m_text.data(), 1, m_text.size(), pFile) == m_text.size()) && FlushToDisk(pFile);
  const int nError = bOk ? 0 : errno;
  bOk = (fclose(pFile) == 0) && bOk;
  std::error_code error;
  if (bOk) std::filesystem::rename(temp, pszPath, error);
  if (!bOk || error) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    m_result = error ? error.message() : strerror(nError ? nError : EIO);
    return false;
  }
  char sz[32];
  snprintf(sz, sizeof(sz), "%s%d bytes", "", int(m_text.size()));
  m_result = sz;
  return true;
}
