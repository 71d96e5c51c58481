// Opens the live-update window for the main window, with the program's
// version check and client site.
#pragma once

#include "account/account_services.h"
#include "account/live_update_worker.h"
#include "mainwnd/ports/live_update_port.h"

class CLiveUpdateLauncher final : public ILiveUpdatePort {
 public:
  CLiveUpdateLauncher(const TAccountServices& services, CLiveUpdateWorker::TCheck fnCheck, const CString& siteUrl)
      : m_services(services), m_fnCheck(std::move(fnCheck)), m_strSiteUrl(siteUrl) {}

  bool RunLiveUpdate(void* hParent, int nReason, const CString& strUserName, bool& bRestartNeeded) override;

 private:
  TAccountServices m_services;
  CLiveUpdateWorker::TCheck m_fnCheck;
  CString m_strSiteUrl;
};
