// The account's credit message, shown when the server ends a call for want
// of credit: the account folder implements it and the program hands it to
// the main window.
#pragma once

#include <cstdint>

class ICreditMessagePort {
 public:
  virtual ~ICreditMessagePort() = default;

  // Modal over the window (an HWND); every reason shows the same text.
  virtual void ShowCreditMessage(void* hParent, int32_t nReason) = 0;
};
