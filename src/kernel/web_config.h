// CWebConfig: the operator's per-user settings, fetched from the client web
// server ("/config.aspx?PUN=<user>&PV=<version>") on a thread of their own
// and read through locked getters.
//
// At most one download is current. A new StartDownload or Refresh makes a
// running one stale: it runs to its end and then discards its result and
// calls nobody. The downloads share their state with the object through a
// reference-counted record, so a download that outlives the object touches
// only that record. Close (and the destructor) stops every callback: after
// it returns, no callback runs and none will start. Close must not be
// called with a lock that the callback takes.
//
// Lock order: the kernel lock, then this object's lock; the completion
// callback runs with neither held.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "afx/afxstr.h"
#include "kernel/web_config_values.h"

// How a download reaches the web server: one GET of the address. False
// when no reply came (the request failed); otherwise the status code and
// the body. It must outlive every download (the program's lives as long as
// the program).
class IWebConfigFetcher {
 public:
  virtual bool Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) = 0;

 protected:
  ~IWebConfigFetcher() = default;
};

// Where the address comes from: the client web server's base address
// ("http://host", no trailing slash) and the product version, when the
// version resource has one.
struct TWebConfigSource {
  IWebConfigFetcher* pFetcher = nullptr;
  std::function<CString()> fnClientUrl;
  std::function<bool(CString&)> fnProductVersion;
};

class CWebConfig {
 public:
  // Called when a current download ends: success false when it failed;
  // changed when the values differ from the ones held before, or the
  // force-changed flag was set (always false on failure).
  typedef void (*TCompletion)(void* pContext, bool bSuccess, bool bChanged);

  explicit CWebConfig(const TWebConfigSource& source);
  ~CWebConfig();
  CWebConfig(const CWebConfig&) = delete;
  CWebConfig& operator=(const CWebConfig&) = delete;

  // Starts a download for the user. Without a callback it waits for the
  // download to end (a synchronous download).
  void StartDownload(const CString& strUserName, bool bForceChanged, TCompletion pfnCompletion, void* pContext);
  // A new download with the user name, callback and context given last;
  // nothing without a callback.
  void Refresh();
  // No callback runs after this returns; downloads still under way end
  // without one.
  void Close();

  // The address a download of the user asks for.
  CString BuildUrl(const CString& strUserName) const;

  int32_t GetInterval();
  void GetMsnImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout, int32_t& nInterval);
  void GetAutoAddPstnContacts(bool& bEnabled, int32_t& nTimeout);
  void GetSkypeImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout);
  void GetOutlookImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout);
  bool GetChangeBannerOnCall() { return GetFlag(eCfgChangeBannerOnCall); }
  bool GetAllowCustomCallerId() { return GetFlag(eCfgAllowCustomCallerId); }
  bool GetDisplayPictures() { return GetFlag(eCfgDisplayPictures); }
  bool GetAllowFreeTrialSms() { return GetFlag(eCfgAllowFreeTrialSms); }
  void GetShowOnlineContacts(bool& bShow, int32_t& nIntervalMs);
  int32_t GetLowBalanceMessageCents() { return GetInt(eCfgLowBalanceMessageCents); }
  bool GetWanTestingEnabled() { return GetFlag(eCfgWanTestingEnabled); }
  bool GetRequestChargeInfo() { return GetFlag(eCfgRequestChargeInfo); }
  bool GetAllowDisplayPictureThroughCs() { return GetFlag(eCfgAllowDisplayPictureThroughCs); }
  bool IsBonusEnabled() { return GetFlag(eCfgBonusEnabled); }
  bool GetFlag(EWebConfigFlag eFlag);
  int32_t GetInt(EWebConfigInt eInt);
  // False, with the text untouched, when the last reply carried none.
  bool GetTellAFriendText(CString& strText);
  TWebConfigValues GetValues();

 private:
  struct TShared;
  struct TDownload;
  // Reads several numbers under one lock, so that they belong together.
  void GetInts(std::initializer_list<std::pair<EWebConfigInt, int32_t*>> targets);
  static unsigned DownloadThread(void* pArg);
  static void Download(TDownload& download);
  // Starts a download thread for the current generation; true when it
  // runs. With bWait the call returns when it has ended.
  bool StartThread(bool bWait);

  std::shared_ptr<TShared> m_pShared;
};
