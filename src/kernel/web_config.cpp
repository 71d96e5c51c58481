/*
 * Downloads a user's settings on a worker thread and serves them through getters that read under
 * one lock. StartDownload and Refresh raise a generation number, which StartThread hands to the
 * thread; Download checks it before the request and again after it, so a replaced download stores
 * nothing and calls nobody. A good reply is applied to a copy of the held values, which then
 * replaces them in one step. Close marks the state closed and waits for callbacks under way. The
 * state is reference-counted, so a thread may finish after the object is gone.
 */
#include "kernel/web_config.h"

#include <algorithm>
#include <vector>

#include "afx/afxmt.h"
#include "os/os.h"

namespace {

// Every byte but the unreserved characters of a URL goes as %XX.
CString PercentEncode(const CString& strText) {
  CString strEncoded;
  for (int i = 0; i < strText.GetLength(); ++i) {
    // The cast keeps a byte such as 0xE9 at "%E9"; where char is signed it would be widened to a
    // negative number and print as "%FFFFFFE9".
    const unsigned char ch = static_cast<unsigned char>(strText[i]);
    const bool bUnreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                             ch == '-' || ch == '_' || ch == '.' || ch == '~';
    if (bUnreserved)
      strEncoded.AppendChar(char(ch));
    else
      strEncoded.AppendFormat("%%%02X", ch);
  }
  return strEncoded;
}

CString BuildConfigUrl(const TWebConfigSource& source, const CString& strUserName) {
  CString strUrl = source.fnClientUrl ? source.fnClientUrl() : CString();
  // With user "a b" and version "1.2" the base address is followed by
  // "/config.aspx?PUN=a%20b&PV=1.2"; without a version the PV part is left out.
  strUrl.AppendFormat("/config.aspx?PUN=%s", PercentEncode(strUserName).GetString());
  CString strVersion;
  if (source.fnProductVersion && source.fnProductVersion(strVersion)) strUrl += "&PV=" + PercentEncode(strVersion);
  return strUrl;
}

}  // namespace

// What the object and its downloads share.
struct CWebConfig::TShared {
  explicit TShared(const TWebConfigSource& source) : source(source) {}

  const TWebConfigSource source;
  CCriticalSection lock;  // guards everything below
  CString strUserName;
  TCompletion pfnCompletion = nullptr;
  void* pContext = nullptr;
  // Starts true, so the first good reply counts as a change even when it equals the defaults.
  bool bForceChanged = true;
  uint64_t nGeneration = 0;  // the current download's
  bool bClosed = false;
  TWebConfigValues values;
  // The callbacks under way and their threads; the event is set while none runs.
  std::vector<uint32_t> callbackThreads;
  Zel::Os::CEvent noCallbacks{true, true};
};

// One download: its generation and the shared state, owned by its thread.
struct CWebConfig::TDownload {
  std::shared_ptr<TShared> pShared;
  uint64_t nGeneration;
};

CWebConfig::CWebConfig(const TWebConfigSource& source) : m_pShared(std::make_shared<TShared>(source)) {}

CWebConfig::~CWebConfig() { Close(); }

CString CWebConfig::BuildUrl(const CString& strUserName) const {
  return BuildConfigUrl(m_pShared->source, strUserName);
}

void CWebConfig::StartDownload(const CString& strUserName, bool bForceChanged, TCompletion pfnCompletion,
                               void* pContext) {
  {
    CSingleLock lock(&m_pShared->lock, TRUE);
    if (m_pShared->bClosed) return;
    ++m_pShared->nGeneration;
    m_pShared->strUserName = strUserName;
    m_pShared->pfnCompletion = pfnCompletion;
    m_pShared->pContext = pContext;
    // A false does not take back an earlier request: the flag stays up until a current download
    // succeeds.
    if (bForceChanged) m_pShared->bForceChanged = true;
  }
  StartThread(pfnCompletion == nullptr);
}

void CWebConfig::Refresh() {
  {
    CSingleLock lock(&m_pShared->lock, TRUE);
    if (m_pShared->bClosed) return;
    ++m_pShared->nGeneration;
    if (m_pShared->pfnCompletion == nullptr) return;
  }
  StartThread(false);
}

bool CWebConfig::StartThread(bool bWait) {
  TDownload* pDownload = new TDownload{m_pShared, 0};
  {
    CSingleLock lock(&m_pShared->lock, TRUE);
    pDownload->nGeneration = m_pShared->nGeneration;
  }
  // The thread owns its record; the object keeps no handle of it.
  Zel::Os::CThread thread;
  if (!thread.Start(DownloadThread, pDownload)) {
    delete pDownload;
    return false;
  }
  // No lock is held here, since the thread needs it to finish.
  if (bWait) thread.Join();
  return true;
}

unsigned CWebConfig::DownloadThread(void* pArg) {
  TDownload* pDownload = static_cast<TDownload*>(pArg);
  // Download returns early in several places, so the record is deleted here, after whichever of
  // them was taken.
  Download(*pDownload);
  delete pDownload;
  return 0;
}

void CWebConfig::Download(TDownload& download) {
  TShared& shared = *download.pShared;
  CString strUserName;
  TWebConfigValues values;
  {
    CSingleLock lock(&shared.lock, TRUE);
    if (download.nGeneration != shared.nGeneration || shared.bClosed) return;
    strUserName = shared.strUserName;
    // Starting from the held values lets keys that the reply leaves out keep what they had.
    values = shared.values;
  }
  // The network is used without the lock.
  const CString strUrl = BuildConfigUrl(shared.source, strUserName);
  int32_t nStatus = 0;
  std::string strBody;
  // Without a fetcher, without a reply or with a status other than 200 the values stay as they
  // are, but a current download still reports the failure to its callback.
  const bool bSuccess = shared.source.pFetcher && shared.source.pFetcher->Fetch(strUrl, nStatus, strBody) &&
                        nStatus == 200;
  if (bSuccess) ApplyWebConfigReply(strBody, values);

  TCompletion pfnCompletion = nullptr;
  void* pContext = nullptr;
  bool bChanged = false;
  {
    CSingleLock lock(&shared.lock, TRUE);
    // A newer download replaced this one, or the owner went.
    if (download.nGeneration != shared.nGeneration || shared.bClosed) return;
    if (bSuccess) {
      // Compared with what is held now, before it is overwritten; a failure leaves the force flag
      // for the next download.
      bChanged = values != shared.values || shared.bForceChanged;
      shared.values = values;
      shared.bForceChanged = false;
    }
    pfnCompletion = shared.pfnCompletion;
    pContext = shared.pContext;
    if (pfnCompletion) {
      // Entered under the same lock as the bClosed test: either Close came first and this download
      // has returned, or Close finds the callback listed and waits for it.
      shared.callbackThreads.push_back(Zel::Os::CThread::CurrentId());
      shared.noCallbacks.Reset();
    }
  }
  if (pfnCompletion == nullptr) return;
  // Without the lock held, the callback may itself use the getters, StartDownload or Close.
  pfnCompletion(pContext, bSuccess, bChanged);
  CSingleLock lock(&shared.lock, TRUE);
  // Callbacks of an older and a newer download can overlap, so only the last one to leave sets the
  // event.
  auto it = std::find(shared.callbackThreads.begin(), shared.callbackThreads.end(), Zel::Os::CThread::CurrentId());
  if (it != shared.callbackThreads.end()) shared.callbackThreads.erase(it);
  if (shared.callbackThreads.empty()) shared.noCallbacks.Set();
}

void CWebConfig::Close() {
  bool bWait = false;
  {
    CSingleLock lock(&m_pShared->lock, TRUE);
    m_pShared->bClosed = true;
    const auto& threads = m_pShared->callbackThreads;
    // A callback that closes the object cannot wait for itself.
    bWait = std::find(threads.begin(), threads.end(), Zel::Os::CThread::CurrentId()) == threads.end();
  }
  // The lock is released first, because a callback that ends needs it to leave the list and set
  // the event.
  if (bWait) m_pShared->noCallbacks.Wait();
}

int32_t CWebConfig::GetInterval() { return GetInt(eCfgWebConfigInterval); }

void CWebConfig::GetMsnImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout, int32_t& nInterval) {
  GetInts({{eCfgMsnImportModeV2, &nMode},
           {eCfgMsnImportDelay, &nDelay},
           {eCfgMsnImportTimeout, &nTimeout},
           {eCfgMsnImportInterval, &nInterval}});
}

void CWebConfig::GetAutoAddPstnContacts(bool& bEnabled, int32_t& nTimeout) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  bEnabled = m_pShared->values.abFlags[eCfgAutoAddPstnContacts];
  nTimeout = m_pShared->values.anInts[eCfgAutoAddPstnContactsTimeout];
}

void CWebConfig::GetSkypeImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout) {
  GetInts({{eCfgSkypeImportMode, &nMode}, {eCfgSkypeImportDelay, &nDelay}, {eCfgSkypeImportTimeout, &nTimeout}});
}

void CWebConfig::GetOutlookImportSettings(int32_t& nMode, int32_t& nDelay, int32_t& nTimeout) {
  GetInts({{eCfgOutlookImportMode, &nMode}, {eCfgOutlookImportDelay, &nDelay}, {eCfgOutlookImportTimeout, &nTimeout}});
}

void CWebConfig::GetInts(std::initializer_list<std::pair<EWebConfigInt, int32_t*>> targets) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  for (const auto& target : targets) *target.second = m_pShared->values.anInts[target.first];
}

void CWebConfig::GetShowOnlineContacts(bool& bShow, int32_t& nIntervalMs) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  bShow = m_pShared->values.abFlags[eCfgShowOnlineContacts];
  nIntervalMs = m_pShared->values.anInts[eCfgShowOnlineContactsInterval];
}

bool CWebConfig::GetFlag(EWebConfigFlag eFlag) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  // The range test comes before the array access, so eCfgFlagCount or a negative value gives
  // false.
  return eFlag >= 0 && eFlag < eCfgFlagCount && m_pShared->values.abFlags[eFlag];
}

int32_t CWebConfig::GetInt(EWebConfigInt eInt) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  return eInt >= 0 && eInt < eCfgIntCount ? m_pShared->values.anInts[eInt] : 0;
}

bool CWebConfig::GetTellAFriendText(CString& strText) {
  CSingleLock lock(&m_pShared->lock, TRUE);
  if (!m_pShared->values.bTellAFriendPresent) return false;
  strText = m_pShared->values.strTellAFriendText;
  return true;
}

TWebConfigValues CWebConfig::GetValues() {
  CSingleLock lock(&m_pShared->lock, TRUE);
  // The copy is made before the lock goes out of scope, so the caller gets one consistent set.
  return m_pShared->values;
}
