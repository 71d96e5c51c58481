// The application profile as the main window's parts read and write it:
// integer and text values by section and name.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class IProfile {
 public:
  virtual ~IProfile() = default;
  virtual int32_t GetInt(const CString& strSection, const CString& strName, int32_t nDefault) = 0;
  virtual void SetInt(const CString& strSection, const CString& strName, int32_t nValue) = 0;
  virtual CString GetString(const CString& strSection, const CString& strName, const CString& strDefault) = 0;
  virtual void SetString(const CString& strSection, const CString& strName, const CString& strValue) = 0;
};
