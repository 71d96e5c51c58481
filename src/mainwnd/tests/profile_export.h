// An application profile in memory, written out as a registry export
// (REGEDIT4, sections and values in name order) for comparison with the
// golden exports in data/, and read back from one.
#pragma once

#include <map>
#include <string>

#include "mainwnd/main_settings.h"

class CExportedProfile : public IMainProfile {
 public:
  struct TValue {
    bool bNumber = false;
    bool bBinary = false;
    uint32_t nNumber = 0;
    std::string text;  // text, or the bytes of a binary value
  };

  bool ReadNumber(const char* pszSection, const char* pszValue, uint32_t& nValue) override;
  bool ReadText(const char* pszSection, const char* pszValue, CString& strValue) override;
  bool ReadBinary(const char* pszSection, const char* pszValue, std::vector<uint8_t>& data) override;
  void WriteNumber(const char* pszSection, const char* pszValue, uint32_t nValue) override;
  void WriteText(const char* pszSection, const char* pszValue, const CString& strValue) override;
  bool OpenSection(const char* pszSection) override;
  void DeleteValue(const char* pszSection, const char* pszValue) override;

  bool Has(const char* pszSection, const char* pszValue) const;
  void SetBinary(const char* pszSection, const char* pszValue, const std::string& bytes);
  std::string Export() const;
  // Reads an export as Export writes it; false on a line it does not know.
  bool Import(const std::string& text);

  int nWrites = 0;

 private:
  std::map<std::string, std::map<std::string, TValue>> m_sections;
};

std::string ReadTestFile(const std::string& name);
