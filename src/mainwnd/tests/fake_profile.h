// The application profile in memory.
#pragma once

#include <map>
#include <string>

#include "mainwnd/profile.h"

// Keeps numbers and strings in separate maps, so a test can fill or inspect them directly, and one
// name can hold a value of each type without a clash.
class CFakeProfile final : public IProfile {
 public:
  int32_t GetInt(const CString& strSection, const CString& strName, int32_t nDefault) override {
    auto it = m_ints.find(Key(strSection, strName));
    // A missing entry gives the caller's default without storing it, so reading leaves the maps
    // unchanged.
    return it == m_ints.end() ? nDefault : it->second;
  }
  void SetInt(const CString& strSection, const CString& strName, int32_t nValue) override {
    m_ints[Key(strSection, strName)] = nValue;
  }
  CString GetString(const CString& strSection, const CString& strName, const CString& strDefault) override {
    auto it = m_strings.find(Key(strSection, strName));
    return it == m_strings.end() ? strDefault : CString(it->second.c_str());
  }
  void SetString(const CString& strSection, const CString& strName, const CString& strValue) override {
    m_strings[Key(strSection, strName)] = strValue.GetString();
  }
  static std::string Key(const CString& strSection, const CString& strName) {
    // Section and name are joined by a bar: "A" and "B" become "A|B". Tests that use the maps
    // directly need this form.
    return std::string(strSection.GetString()) + "|" + strName.GetString();
  }

  std::map<std::string, int32_t> m_ints;
  std::map<std::string, std::string> m_strings;
};
