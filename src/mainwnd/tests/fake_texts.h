// The string table as the main window's parts see it: a few entries with
// their real format, every other id as "[id]".
#pragma once

#include <map>

#include "mainwnd/texts.h"

class CFakeTexts final : public ITexts {
 public:
  CString Load(uint32_t nId) override {
    auto it = m_texts.find(nId);
    if (it != m_texts.end()) return it->second;
    CString strText;
    strText.Format("[%u]", unsigned(nId));
    return strText;
  }
  std::map<uint32_t, CString> m_texts{
      {211, "The client is not logged on"},
      {358, "Sorry, we could not log you on at this time.\r\nAdditional info: %s"},
      {369, "You have logged in to %s on another computer. Click here to log in again."},
      {451, "You have %d missed calls."},
      {466, "Connection failure, unable to get a valid server address"},
      {772, "Error: %s (%u)"},
      {808, "Reinstall %s. Error: %s (%u)"},
      {814, "Click this screen to logon"},
      {874, "one attempt left, locked out for %s minutes"},
      {875, "locked out for %s minutes"},
      {885, "presentation restricted"},
  };
};
