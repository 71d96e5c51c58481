#include "mainwnd/power_events.h"

#include "mainwnd/notice_texts.h"

uintptr_t CPowerEvents::OnPowerBroadcast(uint32_t nEvent, uintptr_t nData) {
  m_host.LogLine(PowerEventLogLine(nEvent, nData));
  switch (nEvent) {
    case 0:  // query suspend
      if (m_host.GetActiveCallCount() >= 1 && !m_host.AllowSuspendDuringCall()) return kDenySuspend;
      return 1;
    case 4:  // suspend
      m_bLoggedOnAtSuspend = m_host.IsLoggedOn();
      m_host.Logoff();
      return 1;
    case 6:
    case 7:
    case 18:  // resume
      // A client that was logged off by the user stays so.
      if (m_bLoggedOnAtSuspend) m_host.Logon();
      m_bLoggedOnAtSuspend = false;
      return 1;
    default:
      return 1;
  }
}
