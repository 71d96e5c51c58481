// CBandwidthTest: measures the connection against a bandwidth-test server.
// It resolves the server's name, opens one or more TCP connections, sends
// its client id and configuration, takes the server's test configuration,
// uploads a counted series of data messages that the server acknowledges,
// receives a counted series that it acknowledges itself, closes the
// connections and ends with the WAN quality test. Progress and results go
// to its owner through one signal callback.
//
// A state machine: ten stateless states shared by every bandwidth test
// (they live as long as the program). Every event runs under the lock given
// to Init, whatever thread raises it; the signal callback runs under it on
// that thread, so it may only post.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/ticksource.h"
#include "options/bandwidth_ports.h"
#include "options/wan_result.h"

class CZelBase;

enum EBandwidthSignal {
  evtBandwidthNotInitialised = 0,
  evtBandwidthDnsFailed = 1,
  evtBandwidthConnectFailed = 2,
  evtBandwidthUploadFailed = 3,
  evtBandwidthUploadProgress = 4,   // words 0 percent, 1 bytes per second
  evtBandwidthUploadFinished = 5,   // words 0 100, 1 bytes per second
  evtBandwidthDownloadFailed = 6,
  evtBandwidthDownloadProgress = 7,
  evtBandwidthDownloadFinished = 8,
  evtBandwidthFinished = 9,
  evtBandwidthBadConfig = 10,
  evtBandwidthWanFailed = 11,
  evtBandwidthWanProgress = 12,     // word 0 percent
  evtBandwidthWanResults = 13,      // pWanResults, word 1 their count
  evtBandwidthStopped = 14,
  evtBandwidthThresholds = 15,      // words 0 to 3: Q UPLOAD, Q DOWNLOAD, Q DELAY, Q LOSS
  evtBandwidthConnected = 16,       // szText: the peer's name
  evtBandwidthWanServer = 17,       // word 25: the WAN server index
};

// What comes with a signal; which words mean what depends on the signal.
struct TBandwidthSignalData {
  int32_t anWord[26] = {};
  const TWanResult* pWanResults = nullptr;
  char szText[104] = {};
};

class CBandwidthTest : private IBandwidthSocketOwner, private IBandwidthDnsSink {
 public:
  typedef TBandwidthSignalData TSignalData;
  typedef void (*TSignalCallback)(uintptr_t nUser, int nSignal, TSignalData data);

  // The server's configuration, in the order of its keys.
  enum EConfig {
    eVersion, eConnectionCount, eUploadCount, eDownloadCount, eMessageSize, eBurstCount, eMinOutstanding,
    eQUpload, eQDownload, eQDelay, eQLoss, eConfigCount
  };
  // What a server may ask for at most; larger values are cut to these.
  static constexpr int32_t kMaxConnections = 8;
  static constexpr int32_t kMaxMessageSize = 65536;
  static constexpr int32_t kMaxMessageCount = 10000;

  class CState;
  // The ten states, defined with the engine.
  struct TStates;

  // The WAN test is the test's own (it is started and shut down with it).
  CBandwidthTest(IBandwidthResolver* pResolver, std::unique_ptr<IWanTest> pWanTest,
                 ITickSource* pTicks = nullptr);
  CBandwidthTest(const CBandwidthTest&) = delete;
  CBandwidthTest& operator=(const CBandwidthTest&) = delete;
  ~CBandwidthTest();

  // Tests may fix the run's client id and the order the addresses are
  // tried in (the default shuffles them with rand()).
  void SetClientIdSource(std::function<uint64_t()> source) { m_clientIdSource = std::move(source); }
  void SetRandom(std::function<int()> random) { m_random = std::move(random); }

  bool Init(CSyncObject* pLock, IBandwidthSockets* pSockets, CZelBase* pLog, TSignalCallback pCallback,
            uintptr_t nUser);
  // False when not initialised or while a test runs (stop it and wait for
  // the stopped signal first).
  bool Shutdown();
  bool IsInitialized() const { return m_bInitialized; }

  void OnStart(const char* pszDestination, uint32_t nPort);
  void OnStop();
  // Nothing raises it; the socket layer's refusals are logged instead.
  void OnSendFail();

  // IBandwidthDnsSink
  void OnQueryFailed(uint32_t nRequestId) override;
  void OnQueryResult(uint32_t nRequestId, const std::vector<CString>& addresses,
                     const std::vector<CString>& names) override;

  const char* GetStateName() const;
  // Back in the Null state (under the lock): the owner may shut it down.
  bool IsIdle();
  uint64_t GetClientId() const { return m_nClientId; }
  int32_t GetConfig(int nKey) const { return m_anConfig[nKey]; }
  size_t GetConnectionCount() const { return m_connections.size(); }

  // Reads a configuration reply into the values (clamped); true when the
  // result is complete and valid.
  static bool ParseConfig(const char* pszText, int32_t anConfig[eConfigCount]);
  static void ResetConfig(int32_t anConfig[eConfigCount]);
  static bool ConfigCompleteAndValid(const int32_t anConfig[eConfigCount]);
  static bool DestinationIsUrl(const char* pszDestination);
  // Bytes per second of nCount messages in nElapsedMs (at least 1 ms).
  static uint32_t Rate(uint32_t nCount, int32_t nMessageSize, uint32_t nElapsedMs);

 private:
  friend class CState;

  // IBandwidthSocketOwner
  void OnSocketEvent(int nEvent, uint32_t hConnection, const uint8_t* pData, uint32_t nLength) override;
  static void OnWanTestEvent(void* pUser, int nCode, intptr_t nValue1, intptr_t nValue2);

  // Runs one event under the lock with its trace lines.
  template <class TFunction>
  void Raise(const char* pszName, const char* pszDetails, TFunction function);

  void SetState(CState* pState);
  void Signal(int nSignal, const TSignalData& data = TSignalData());
  void SignalWords(int nSignal, int32_t nWord0, int32_t nWord1 = 0);
  void ResetAllData();
  void QueryDns(uint32_t nRequestId);
  void SaveAddressList(const std::vector<CString>& addresses);
  bool Connect();
  bool GetNextAddress();
  void AddConnection(uint32_t hConnection);
  void RemoveConnection(uint32_t hConnection);
  void CloseAllConnections();
  bool SendText(uint32_t hConnection, const char* pszText);
  void SendClientId(uint32_t hConnection);
  void SendMessages(int32_t nBurst);
  void StartStopwatch();
  void StopStopwatch();
  uint32_t CurrentRate(uint32_t nCount, bool bRunning);
  bool MultiConnectRequired();
  bool ConnectionsComplete();
  bool AllMessagesSent();
  bool AllMessagesReceivedByServer();
  bool AllMessagesReceived();
  bool OutstandingMessageLessThen(int32_t nCount);
  bool AllConnectionsClosed();
  void StartWanTest();
  void StopWanTest();
  void Trace(const char* pszFormat, ...);
  bool Check(const char* pszName, bool bResult);

  bool m_bInitialized = false;
  CState* m_pState;
  CSyncObject* m_pLock = nullptr;
  IBandwidthResolver* m_pResolver;
  IBandwidthSockets* m_pSockets = nullptr;
  CString m_strReceived;
  std::unique_ptr<IWanTest> m_pWanTest;
  CZelBase* m_pLog = nullptr;
  bool m_bOwnsLog = false;
  TSignalCallback m_pCallback = nullptr;
  uintptr_t m_nUser = 0;
  CString m_strDestination;
  uint32_t m_nPort = 0;
  std::vector<CString> m_addresses;
  size_t m_nAddressIndex = 0;
  // The connection being made, not yet in the list (0 for none).
  uint32_t m_hPending = 0;
  bool m_bPending = false;
  std::vector<uint32_t> m_connections;
  uint64_t m_nClientId = 0;
  uint32_t m_nSent = 0;
  uint32_t m_nAcksSent = 0;
  uint32_t m_nAcknowledged = 0;
  uint32_t m_nReceived = 0;
  uint32_t m_nStopwatchStart = 0;
  uint32_t m_nStopwatchStop = 0;
  int32_t m_nLastPercent = -1;
  int32_t m_anConfig[eConfigCount];
  ITickSource* m_pTicks;
  std::function<uint64_t()> m_clientIdSource;
  std::function<int()> m_random;
};
