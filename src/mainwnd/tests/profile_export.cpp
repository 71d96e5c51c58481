/*
 * Keeps a settings profile in memory, as sections of named values that are numbers, texts or
 * bytes, and turns it into registry export text and back. Tests can load a profile from a file,
 * run code against it and compare the exported result. Import() goes through the same setters as
 * other callers, so both ways of filling the profile store values alike.
 */
#include "profile_export.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// Used by both Export() and Import(), so the two must agree on it. The closing backslash lets the
// section name follow directly.
const char kRoot[] = "HKEY_CURRENT_USER\\Software\\PhonaroTests\\phonaro\\";
}

// Looks up with find() and not with [], which would create the section just by reading. A missing
// value or one of another kind gives false and leaves nValue alone.
bool CExportedProfile::ReadNumber(const char* pszSection, const char* pszValue, uint32_t& nValue) {
  auto section = m_sections.find(pszSection);
  if (section == m_sections.end()) return false;
  auto value = section->second.find(pszValue);
  if (value == section->second.end() || !value->second.bNumber) return false;
  nValue = value->second.nNumber;
  return true;
}

bool CExportedProfile::ReadText(const char* pszSection, const char* pszValue, CString& strValue) {
  auto section = m_sections.find(pszSection);
  if (section == m_sections.end()) return false;
  auto value = section->second.find(pszValue);
  // Bytes are kept in the same field as text, so only the flags tell them apart.
  if (value == section->second.end() || value->second.bNumber || value->second.bBinary) return false;
  strValue = value->second.text.c_str();
  return true;
}

bool CExportedProfile::ReadBinary(const char* pszSection, const char* pszValue, std::vector<uint8_t>& data) {
  auto section = m_sections.find(pszSection);
  if (section == m_sections.end()) return false;
  auto value = section->second.find(pszValue);
  if (value == section->second.end() || !value->second.bBinary) return false;
  data.assign(value->second.text.begin(), value->second.text.end());
  return true;
}

void CExportedProfile::WriteNumber(const char* pszSection, const char* pszValue, uint32_t nValue) {
  ++nWrites;
  TValue& value = m_sections[pszSection][pszValue];
  // Resets the value first; without this a number written over bytes would keep the binary flag
  // and still be read as bytes.
  value = TValue();
  value.bNumber = true;
  value.nNumber = nValue;
}

void CExportedProfile::WriteText(const char* pszSection, const char* pszValue, const CString& strValue) {
  ++nWrites;
  TValue& value = m_sections[pszSection][pszValue];
  value = TValue();
  value.text = strValue.GetString();
}

bool CExportedProfile::OpenSection(const char* pszSection) {
  // The index alone creates the section if it is missing. Export() leaves out empty sections, so
  // opening one does not show in the text.
  m_sections[pszSection];
  return true;
}

void CExportedProfile::DeleteValue(const char* pszSection, const char* pszValue) {
  auto section = m_sections.find(pszSection);
  if (section != m_sections.end()) section->second.erase(pszValue);
}

bool CExportedProfile::Has(const char* pszSection, const char* pszValue) const {
  auto section = m_sections.find(pszSection);
  return section != m_sections.end() && section->second.count(pszValue) != 0;
}

// Does not add to nWrites, unlike WriteNumber() and WriteText(). The bytes are copied with their
// length, so zero bytes survive.
void CExportedProfile::SetBinary(const char* pszSection, const char* pszValue, const std::string& bytes) {
  TValue& value = m_sections[pszSection][pszValue];
  value = TValue();
  value.bBinary = true;
  value.text = bytes;
}

std::string CExportedProfile::Export() const {
  std::string out = "REGEDIT4\n";
  for (const auto& section : m_sections) {
    if (section.second.empty()) continue;
    out += "\n[" + std::string(kRoot) + section.first + "]\n";
    for (const auto& value : section.second) {
      out += "\"" + value.first + "\"=";
      char szBuffer[16];
      if (value.second.bNumber) {
        // Eight hex digits with leading zeros: 3830 becomes dword:00000ef6, which fits the 16
        // characters with its end mark.
        std::snprintf(szBuffer, sizeof(szBuffer), "dword:%08x", unsigned(value.second.nNumber));
        out += szBuffer;
      } else if (value.second.bBinary) {
        out += "hex:";
        for (size_t i = 0; i < value.second.text.size(); ++i) {
          // The cast to uint8_t comes first, because a signed char of ff would otherwise print as
          // ffffffff. The comma goes before each byte but the first, as in hex:01,ff.
          std::snprintf(szBuffer, sizeof(szBuffer), i ? ",%02x" : "%02x", unsigned(uint8_t(value.second.text[i])));
          out += szBuffer;
        }
      } else {
        out += "\"";
        for (char c : value.second.text) {
          // Backslashes and quotes get a backslash in front, which Import() takes off again.
          if (c == '\\' || c == '"') out += '\\';
          out += c;
        }
        out += "\"";
      }
      out += "\n";
    }
  }
  return out;
}

// Adds to what the profile already holds rather than replacing it. On false, the values read
// before the bad line stay and nWrites is not reset.
bool CExportedProfile::Import(const std::string& text) {
  std::istringstream in(text);
  std::string line, section;
  const std::string root = std::string("[") + kRoot;
  while (std::getline(in, line)) {
    if (line.empty() || line == "REGEDIT4") continue;
    if (line.compare(0, root.size(), root) == 0) {
      // Cuts off the root in front and the closing bracket behind, leaving the section name alone.
      section = line.substr(root.size(), line.size() - root.size() - 1);
      continue;
    }
    // Finds the quote that ends the name together with the equals sign. For "A"="b" that is
    // position 2, so the name is A and the data starts at 4. A value before the first section line
    // is refused.
    const size_t nEquals = line.find("\"=");
    if (line[0] != '"' || nEquals == std::string::npos || section.empty()) return false;
    const std::string name = line.substr(1, nEquals - 1);
    const std::string data = line.substr(nEquals + 2);
    if (data.compare(0, 6, "dword:") == 0) {
      WriteNumber(section.c_str(), name.c_str(), uint32_t(std::stoul(data.substr(6), nullptr, 16)));
    } else if (data.compare(0, 4, "hex:") == 0) {
      std::string bytes;
      // Each step takes two digits and skips the comma: for hex:01,ff it reads at 4 and 7. A bare
      // hex: gives no bytes.
      for (size_t i = 4; i + 1 < data.size() + 1; i += 3) bytes += char(std::stoul(data.substr(i, 2), nullptr, 16));
      SetBinary(section.c_str(), name.c_str(), bytes);
    } else if (data.size() >= 2 && data.front() == '"' && data.back() == '"') {
      std::string value;
      for (size_t i = 1; i + 1 < data.size(); ++i) {
        if (data[i] == '\\') ++i;
        value += data[i];
      }
      WriteText(section.c_str(), name.c_str(), value.c_str());
    } else {
      return false;
    }
  }
  // Loading has counted as writes; starting again at 0 leaves only those made by the code under
  // test.
  nWrites = 0;
  return true;
}

std::string ReadTestFile(const std::string& name) {
  // Binary mode hands over the line ends as they are on disk. Import() splits at line feeds alone,
  // so the test files need those without carriage returns.
  std::ifstream in(std::string(MAINWND_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
