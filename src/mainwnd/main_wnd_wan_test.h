// The main window's WAN quality test on the program's network services:
// the options' WAN test, reading its configuration through the system
// resolver and, failing that, the operator's name server, behind the
// window's route keeper (wan_route.h). The window makes it at first use and
// keeps it until the program ends. UI thread only, but for the finished
// test's hand-over, which the test's thread posts to the window.
#pragma once

#include <windows.h>

#include <memory>

#include "mainwnd/wan_route.h"

class CPhonaroDlg;
class CWanUdpSocket;
class CWanTesting;

class CMainWndWanTest final : private IWanRouteHost {
 public:
  explicit CMainWndWanTest(CPhonaroDlg& window);
  ~CMainWndWanTest();

  CWanRoute& Route() { return m_route; }

 private:
  // IWanRouteHost
  bool IsLoggedOn() override;
  bool IsWanTestingEnabled() override;
  void KillWanTestTimer() override;
  int32_t GetStoredWanRoute() override;
  void StoreWanRoute(int32_t nWan) override;
  void PostTestFinished(int32_t nWan) override;

  CPhonaroDlg& m_window;
  HWND m_hWnd;
  std::unique_ptr<CWanUdpSocket> m_pUdp;
  std::unique_ptr<CWanTesting> m_pTest;
  CWanRoute m_route;
};
