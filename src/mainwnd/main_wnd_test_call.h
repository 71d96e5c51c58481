// The running program as the echo test call page sees it: the kernel's
// logon and calls, the window's active calls, dialling and ring-back
// sounds, and its WAN test. The getting-started wizard hands it to the page.
// UI thread only.
#pragma once

#include "mainwnd/ports/test_call_port.h"

class CPhonaroDlg;

class CWindowTestCallHost final : public ITestCallHost {
 public:
  explicit CWindowTestCallHost(CPhonaroDlg& window) : m_window(window) {}

  bool IsLoggedOn() override;
  EOtherCall GetOtherCall() override;
  void StopWanTest() override;
  int32_t StartUserCall(const CString& strUser, HWND hNotify, CString& strError) override;
  bool IsCallActive(int32_t nCallId) override;
  void HangUpCall(int32_t nCallId, const CString& strReason) override;
  void ReleaseCall(int32_t nCallId) override;
  void FreeCallPayload(int32_t nCode, LPARAM lParam) override;
  bool IsInCallGroup(int32_t nCallId) override;
  bool IsGroupRingingOutbound(int32_t nCallId) override;
  void PlayDialTone() override;
  void PlayRingBack(bool bOn) override;

 private:
  CPhonaroDlg& m_window;
};
