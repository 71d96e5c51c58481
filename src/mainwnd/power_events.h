// The main window's answers to the system's power events: a suspend is
// refused while the user says so during a call, a suspend logs off, and a
// resume logs on again, but only when the client was logged on before the
// suspend.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class IPowerEventHost {
 public:
  virtual ~IPowerEventHost() = default;
  virtual void LogLine(const CString& strLine) = 0;
  virtual int32_t GetActiveCallCount() = 0;
  // The suspend question during a call; false when the user said No.
  virtual bool AllowSuspendDuringCall() = 0;
  virtual bool IsLoggedOn() = 0;
  virtual void Logoff() = 0;
  // Logs on with the stored user name and password, the SMS page in its
  // free-trial mode until the account information says otherwise.
  virtual void Logon() = 0;
};

class CPowerEvents {
 public:
  static constexpr uintptr_t kDenySuspend = 0x424D5144;

  explicit CPowerEvents(IPowerEventHost& host) : m_host(host) {}

  // WM_POWERBROADCAST's event and data; the window procedure's result.
  uintptr_t OnPowerBroadcast(uint32_t nEvent, uintptr_t nData);

 private:
  IPowerEventHost& m_host;
  bool m_bLoggedOnAtSuspend = false;
};
