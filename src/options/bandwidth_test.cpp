#include "options/bandwidth_test.h"

#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "afx/afxsingleton.h"
#include "base/zelbase.h"
#include "options/diag_log.h"

namespace {

const char* const kConfigKeys[CBandwidthTest::eConfigCount] = {
    "VERSION=", "CONNECTIONCOUNT=", "UPLOADCOUNT=", "DOWNLOADCOUNT=", "MESSAGESIZE=", "BURSTCOUNT=",
    "MINOUTSTANDING=", "Q UPLOAD=", "Q DOWNLOAD=", "Q DELAY=", "Q LOSS="};

const char kClientConfiguration[] = "VERSION=2";
const char kLine[] = "======================================================";
const char kDashes[] = "------------------------------------------------------";

bool StartsWithNoCase(const char* pszText, const char* pszPrefix) {
  for (; *pszPrefix; ++pszText, ++pszPrefix) {
    const unsigned char a = static_cast<unsigned char>(*pszText);
    const unsigned char b = static_cast<unsigned char>(*pszPrefix);
    if (!a || std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool EqualsNoCase(const CString& strText, const char* pszWord) {
  return strText.GetLength() == int(std::strlen(pszWord)) && StartsWithNoCase(strText, pszWord);
}

int32_t Clamp(int32_t nValue, int32_t nLow, int32_t nHigh) { return nValue < nLow ? nLow : nValue > nHigh ? nHigh : nValue; }

uint64_t RandomClientId() {
  std::random_device device;
  return (uint64_t(device()) << 32) ^ device();
}

}  // namespace

// The state interface: one operation per event, each doing nothing unless
// a state overrides it.
class CBandwidthTest::CState {
 public:
  virtual ~CState() = default;
  virtual void OnStart(CBandwidthTest*, const char*, uint32_t) {}
  virtual void OnStop(CBandwidthTest*) {}
  virtual void OnDnsQueryFailed(CBandwidthTest*) {}
  virtual void OnDnsQueryOk(CBandwidthTest*, const std::vector<CString>&) {}
  virtual void OnConnected(CBandwidthTest*, uint32_t) {}
  virtual void OnSendFail(CBandwidthTest*) {}
  virtual void OnDataReceived(CBandwidthTest*, const CString&) {}
  virtual void OnDisconnected(CBandwidthTest*, uint32_t) {}
  virtual void OnWanTestError(CBandwidthTest*) {}
  virtual void OnWanTestProgress(CBandwidthTest*, int32_t) {}
  virtual void OnWanTestFinish(CBandwidthTest*, const TWanResult*, int32_t) {}
  virtual void OnWanTestStopped(CBandwidthTest*) {}
  virtual void OnWanTestServerInfo(CBandwidthTest*, int32_t) {}
  virtual const char* GetName() const = 0;

 protected:
  // Access for the states, which are friends through this base only.
  static CBandwidthTest& T(CBandwidthTest* p) { return *p; }
};

struct CBandwidthTest::TStates {
  class Null;
  class WaitingForAddresses;
  class Connecting;
  class WaitingForConfig;
  class StartingAdditionalConnections;
  class Uploading;
  class Downloading;
  class Disconnecting;
  class WanTesting;
  class Stopping;
};

#define BANDWIDTH_STATE(name)                                                                     \
  class CBandwidthTest::TStates::name : public CBandwidthTest::CState,                            \
                                        public CSingleton<CBandwidthTest::TStates::name> {        \
   public:                                                                                        \
    const char* GetName() const override { return #name; }

namespace {
using TStates = CBandwidthTest::TStates;
}

BANDWIDTH_STATE(Null)
  void OnStart(CBandwidthTest* p, const char* pszDestination, uint32_t nPort) override;
};
BANDWIDTH_STATE(WaitingForAddresses)
  void OnDnsQueryOk(CBandwidthTest* p, const std::vector<CString>& addresses) override;
  void OnDnsQueryFailed(CBandwidthTest* p) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(Connecting)
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnConnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(WaitingForConfig)
  void OnDataReceived(CBandwidthTest* p, const CString& strText) override;
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(StartingAdditionalConnections)
  void OnConnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
};
BANDWIDTH_STATE(Uploading)
  void OnDataReceived(CBandwidthTest* p, const CString& strText) override;
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnSendFail(CBandwidthTest* p) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(Downloading)
  void OnDataReceived(CBandwidthTest* p, const CString& strText) override;
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(Disconnecting)
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
};
BANDWIDTH_STATE(WanTesting)
  void OnWanTestProgress(CBandwidthTest* p, int32_t nPercent) override;
  void OnWanTestServerInfo(CBandwidthTest* p, int32_t nValue) override;
  void OnWanTestFinish(CBandwidthTest* p, const TWanResult* pResults, int32_t nCount) override;
  void OnWanTestError(CBandwidthTest* p) override;
  void OnStop(CBandwidthTest* p) override;
};
BANDWIDTH_STATE(Stopping)
  void OnDisconnected(CBandwidthTest* p, uint32_t hConnection) override;
  void OnWanTestStopped(CBandwidthTest* p) override { End(p); }
  void OnDnsQueryFailed(CBandwidthTest* p) override { End(p); }
  void OnDnsQueryOk(CBandwidthTest* p, const std::vector<CString>&) override { End(p); }

 private:
  static void End(CBandwidthTest* p);
};
#undef BANDWIDTH_STATE

// The engine.

CBandwidthTest::CBandwidthTest(IBandwidthResolver* pResolver, std::unique_ptr<IWanTest> pWanTest, ITickSource* pTicks)
    : m_pState(TStates::Null::GetInstance()),
      m_pResolver(pResolver),
      m_pWanTest(std::move(pWanTest)),
      m_pTicks(pTicks ? pTicks : &SystemTickSource()),
      m_clientIdSource(&RandomClientId),
      m_random([] { return std::rand(); }) {
  ResetConfig(m_anConfig);
}

// The states are shared by every test and outlive it.
CBandwidthTest::~CBandwidthTest() {
  if (m_pWanTest) m_pWanTest->Shutdown();
  if (m_bOwnsLog) delete m_pLog;
}

bool CBandwidthTest::Init(CSyncObject* pLock, IBandwidthSockets* pSockets, CZelBase* pLog, TSignalCallback pCallback,
                          uintptr_t nUser) {
  Shutdown();
  m_bOwnsLog = pLog == nullptr;
  m_pLog = pLog ? pLog : new CZelBase();
  m_pLock = pLock;
  m_pSockets = pSockets;
  m_pCallback = pCallback;
  m_nUser = nUser;
  if (m_pWanTest) m_pWanTest->Start(pLog);
  m_bInitialized = true;
  return true;
}

bool CBandwidthTest::Shutdown() {
  if (!m_bInitialized || m_pState != TStates::Null::GetInstance()) return false;
  if (m_pWanTest) m_pWanTest->Shutdown();
  m_pLock = nullptr;
  m_pSockets = nullptr;
  m_pCallback = nullptr;
  m_nUser = 0;
  m_bInitialized = false;
  if (m_bOwnsLog) delete m_pLog;
  m_pLog = nullptr;
  m_bOwnsLog = false;
  return true;
}

template <class TFunction>
void CBandwidthTest::Raise(const char* pszName, const char* pszDetails, TFunction function) {
  CSyncObject* pLock = m_pLock;
  if (!pLock) return;
  CSingleLock lock(pLock, TRUE);
  Trace("%s", kLine);
  Trace("%s in state %s", pszName, m_pState->GetName());
  if (pszDetails) Trace("%s", pszDetails);
  Trace("%s", kDashes);
  function(m_pState);
  Trace("%s\n", kLine);
}

void CBandwidthTest::OnStart(const char* pszDestination, uint32_t nPort) {
  if (!m_pLock) {
    // Not initialised: nobody to tell but the callback, which is not set.
    if (m_pCallback) m_pCallback(m_nUser, evtBandwidthNotInitialised, TSignalData());
    return;
  }
  CString strDetails;
  strDetails.Format("Destination:%s", pszDestination ? pszDestination : "");
  Raise("CBandwidthTest::OnStart", strDetails, [&](CState* s) { s->OnStart(this, pszDestination, nPort); });
}

void CBandwidthTest::OnStop() {
  Raise("CBandwidthTest::OnStop", nullptr, [&](CState* s) { s->OnStop(this); });
}

void CBandwidthTest::OnSendFail() {
  Raise("CBandwidthTest::OnSendFail", nullptr, [&](CState* s) { s->OnSendFail(this); });
}

void CBandwidthTest::OnQueryFailed(uint32_t nRequestId) {
  CSyncObject* pLock = m_pLock;
  if (!pLock) return;
  CSingleLock lock(pLock, TRUE);
  static const char* const kFailed[] = {"Dns a", "Dns b", "Dns c"};
  if (nRequestId >= 1 && nRequestId <= 3) Trace("%s", kFailed[nRequestId - 1]);
  if (nRequestId < 3 && m_pState == TStates::WaitingForAddresses::GetInstance()) {
    QueryDns(nRequestId + 1);
    return;
  }
  Raise("CBandwidthTest::OnDnsQueryFailed", nullptr, [&](CState* s) { s->OnDnsQueryFailed(this); });
}

void CBandwidthTest::OnQueryResult(uint32_t nRequestId, const std::vector<CString>& addresses,
                                   const std::vector<CString>& names) {
  CSyncObject* pLock = m_pLock;
  if (!pLock) return;
  CSingleLock lock(pLock, TRUE);
  if (addresses.empty() || names.empty()) {
    static const char* const kEmpty[] = {"Dns e", "Dns f", "Dns g"};
    if (nRequestId >= 1 && nRequestId <= 3) Trace("%s", kEmpty[nRequestId - 1]);
    if (nRequestId < 3 && m_pState == TStates::WaitingForAddresses::GetInstance()) {
      QueryDns(nRequestId + 1);
      return;
    }
    Raise("CBandwidthTest::OnDnsQueryFailed", nullptr, [&](CState* s) { s->OnDnsQueryFailed(this); });
    return;
  }
  Trace("Dns d");
  CString strDetails;
  for (const CString& strAddress : addresses) {
    if (!strDetails.IsEmpty()) strDetails += "\n";
    strDetails += strAddress;
  }
  Raise("CBandwidthTest::OnDnsQueryOk", strDetails, [&](CState* s) { s->OnDnsQueryOk(this, addresses); });
}

void CBandwidthTest::OnSocketEvent(int nEvent, uint32_t hConnection, const uint8_t* pData, uint32_t nLength) {
  switch (nEvent) {
    case eBandwidthConnected:
      Raise("CBandwidthTest::OnConnected", nullptr, [&](CState* s) { s->OnConnected(this, hConnection); });
      break;
    case eBandwidthConnectError:
    case eBandwidthClosed:
      Raise("CBandwidthTest::OnDisconnected", nullptr, [&](CState* s) { s->OnDisconnected(this, hConnection); });
      break;
    case eBandwidthData: {
      // A text message carries its zero byte; anything else reads as empty.
      CString strText;
      if (pData && std::memchr(pData, 0, nLength)) strText = reinterpret_cast<const char*>(pData);
      CString strDetails;
      strDetails.Format("Data=%s", strText.GetString());
      Raise("CBandwidthTest::OnDataReceived", strDetails, [&](CState* s) {
        m_strReceived = strText;
        s->OnDataReceived(this, strText);
      });
      break;
    }
    default:
      break;
  }
}

void CBandwidthTest::OnWanTestEvent(void* pUser, int nCode, intptr_t nValue1, intptr_t nValue2) {
  auto* p = static_cast<CBandwidthTest*>(pUser);
  switch (nCode) {
    case evtWanTestError:
      p->Raise("CBandwidthTest::OnWanTestError", nullptr, [&](CState* s) { s->OnWanTestError(p); });
      break;
    case evtWanTestStopped:
      p->Raise("CBandwidthTest::OnWanTestStopped", nullptr, [&](CState* s) { s->OnWanTestStopped(p); });
      break;
    case evtWanTestProgress:
      p->Raise("CBandwidthTest::OnWanTestProgress", nullptr,
               [&](CState* s) { s->OnWanTestProgress(p, int32_t(nValue1)); });
      break;
    case evtWanTestFinished:
      p->Raise("CBandwidthTest::OnWanTestFinish", nullptr, [&](CState* s) {
        s->OnWanTestFinish(p, reinterpret_cast<const TWanResult*>(nValue1), int32_t(nValue2));
      });
      break;
    case evtWanTestServerInfo:
      p->Raise("CBandwidthTest::OnWanTestServerInfo", nullptr,
               [&](CState* s) { s->OnWanTestServerInfo(p, int32_t(nValue1)); });
      break;
    default:
      break;
  }
}

const char* CBandwidthTest::GetStateName() const { return m_pState->GetName(); }

bool CBandwidthTest::IsIdle() {
  if (!m_pLock) return m_pState == TStates::Null::GetInstance();
  CSingleLock lock(m_pLock, TRUE);
  return m_pState == TStates::Null::GetInstance();
}

void CBandwidthTest::SetState(CState* pState) {
  Trace("StateChange from %s to %s", m_pState->GetName(), pState->GetName());
  m_pState = pState;
}

void CBandwidthTest::Signal(int nSignal, const TSignalData& data) {
  Trace("%s(%d)", "CBandwidthTest::Signal", nSignal);
  if (m_pCallback) m_pCallback(m_nUser, nSignal, data);
}

void CBandwidthTest::SignalWords(int nSignal, int32_t nWord0, int32_t nWord1) {
  TSignalData data;
  data.anWord[0] = nWord0;
  data.anWord[1] = nWord1;
  Signal(nSignal, data);
}

void CBandwidthTest::ResetAllData() {
  Trace("%s", "CBandwidthTest::ResetAllData");
  m_nSent = m_nAcksSent = m_nAcknowledged = m_nReceived = 0;
  m_nAddressIndex = 0;
  m_addresses.clear();
  m_nLastPercent = -1;
  m_bPending = false;
  ResetConfig(m_anConfig);
  m_nClientId = m_clientIdSource();
}

void CBandwidthTest::QueryDns(uint32_t nRequestId) {
  Trace("%s", "CBandwidthTest::QueryDns");
  // A resolver that refuses at once counts as a failed query.
  for (uint32_t nId = nRequestId; nId <= 3; ++nId) {
    if (m_pResolver && m_pResolver->Query(int(nId), m_strDestination, this, nId)) return;
  }
  m_pState->OnDnsQueryFailed(this);
}

void CBandwidthTest::SaveAddressList(const std::vector<CString>& addresses) {
  Trace("%s", "CBandwidthTest::SaveAddressList");
  std::vector<CString> left = addresses;
  m_addresses.clear();
  while (!left.empty()) {
    const size_t nPick = size_t(unsigned(m_random())) % left.size();
    m_addresses.push_back(left[nPick]);
    left.erase(left.begin() + std::ptrdiff_t(nPick));
  }
  m_nAddressIndex = 0;
}

bool CBandwidthTest::Connect() {
  // Tries the address in use, then the next ones, until the socket layer
  // takes a connection.
  for (;;) {
    if (m_nAddressIndex >= m_addresses.size()) return false;
    const CString& strAddress = m_addresses[m_nAddressIndex];
    Trace("%s (%s:%u)", "CBandwidthTest::Connect", strAddress.GetString(), unsigned(m_nPort));
    uint32_t hConnection = 0;
    if (m_pSockets && m_pSockets->Connect(strAddress, uint16_t(m_nPort), this, hConnection)) {
      m_hPending = hConnection;
      m_bPending = true;
      return true;
    }
    if (!GetNextAddress()) return false;
  }
}

bool CBandwidthTest::GetNextAddress() {
  ++m_nAddressIndex;
  const bool bOk = m_nAddressIndex < m_addresses.size();
  Trace("%s = %s", "CBandwidthTest::GetNextAddress", bOk ? "OK" : "FAIL");
  return bOk;
}

void CBandwidthTest::AddConnection(uint32_t hConnection) {
  if (m_bPending && m_hPending == hConnection) m_bPending = false;
  m_connections.push_back(hConnection);
}

void CBandwidthTest::RemoveConnection(uint32_t hConnection) {
  if (m_bPending && m_hPending == hConnection) m_bPending = false;
  for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
    if (*it == hConnection) {
      m_connections.erase(it);
      return;
    }
  }
}

void CBandwidthTest::CloseAllConnections() {
  Trace("%s", "CBandwidthTest::CloseAllConnections");
  if (!m_pSockets) return;
  for (uint32_t hConnection : m_connections) m_pSockets->Close(hConnection);
  // A connection still being made is closed too, so its end arrives.
  if (m_bPending) m_pSockets->Close(m_hPending);
}

bool CBandwidthTest::SendText(uint32_t hConnection, const char* pszText) {
  const bool bSent = m_pSockets && m_pSockets->Send(hConnection, pszText, uint32_t(std::strlen(pszText) + 1));
  if (!bSent) Trace("!!!!!!!!!!! 2 - Unable to send message");
  return bSent;
}

void CBandwidthTest::SendClientId(uint32_t hConnection) {
  char szText[64];
  std::snprintf(szText, sizeof szText, "clientid=%" PRIu64, m_nClientId);
  SendText(hConnection, szText);
}

void CBandwidthTest::SendMessages(int32_t nBurst) {
  Trace("%s", "CBandwidthTest::SendMessages");
  const uint32_t nUploadCount = uint32_t(m_anConfig[eUploadCount]);
  const uint32_t nLeft = nUploadCount > m_nSent ? nUploadCount - m_nSent : 0;
  const uint32_t nCount = uint32_t(nBurst) < nLeft ? uint32_t(nBurst) : nLeft;
  if (nCount == 0 || m_connections.empty()) return;
  std::vector<uint8_t> message(static_cast<size_t>(m_anConfig[eMessageSize]));
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t('a' + i % 26);
  std::memcpy(message.data(), "data", 5);
  for (uint32_t i = 0; i < nCount; ++i) {
    const uint32_t hConnection = m_connections[m_nSent % m_connections.size()];
    if (!m_pSockets || !m_pSockets->Send(hConnection, message.data(), uint32_t(message.size())))
      Trace("!!!!!!!!!!! 1 - Unable to send message");
    ++m_nSent;
  }
}

void CBandwidthTest::StartStopwatch() { m_nStopwatchStart = m_pTicks->GetTickMs(); }
void CBandwidthTest::StopStopwatch() { m_nStopwatchStop = m_pTicks->GetTickMs(); }

uint32_t CBandwidthTest::CurrentRate(uint32_t nCount, bool bRunning) {
  const uint32_t nEnd = bRunning ? m_pTicks->GetTickMs() : m_nStopwatchStop;
  return Rate(nCount, m_anConfig[eMessageSize], nEnd - m_nStopwatchStart);
}

uint32_t CBandwidthTest::Rate(uint32_t nCount, int32_t nMessageSize, uint32_t nElapsedMs) {
  // A phase that took no measurable time counts as one millisecond.
  const double dElapsedMs = nElapsedMs ? double(nElapsedMs) : 1.0;
  const double dRate = double(nCount) * double(nMessageSize) / dElapsedMs * 1000.0;
  return dRate >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(dRate);
}

bool CBandwidthTest::Check(const char* pszName, bool bResult) {
  Trace("%s = %s", pszName, bResult ? "YES" : "NO");
  return bResult;
}

bool CBandwidthTest::MultiConnectRequired() {
  return Check("CBandwidthTest::MultiConnectRequired", m_anConfig[eConnectionCount] > 1);
}
bool CBandwidthTest::ConnectionsComplete() {
  return Check("CBandwidthTest::ConnectionsComplete", m_connections.size() >= size_t(m_anConfig[eConnectionCount]));
}
bool CBandwidthTest::AllMessagesSent() {
  return Check("CBandwidthTest::AllMessagesSent", m_nSent >= uint32_t(m_anConfig[eUploadCount]));
}
bool CBandwidthTest::AllMessagesReceivedByServer() {
  return Check("CBandwidthTest::AllMessagesReceivedByServer", m_nAcknowledged >= uint32_t(m_anConfig[eUploadCount]));
}
bool CBandwidthTest::AllMessagesReceived() {
  return Check("CBandwidthTest::AllMessagesReceived", m_nReceived >= uint32_t(m_anConfig[eDownloadCount]));
}
bool CBandwidthTest::OutstandingMessageLessThen(int32_t nCount) {
  return Check("CBandwidthTest::OutstandingMessageLessThen", int64_t(m_nSent) - int64_t(m_nAcknowledged) < nCount);
}
bool CBandwidthTest::AllConnectionsClosed() {
  return Check("CBandwidthTest::AllConnectionsClosed", m_connections.empty() && !m_bPending);
}

void CBandwidthTest::StartWanTest() {
  Trace("%s", "CBandwidthTest::StartWanTest");
  if (m_pWanTest) m_pWanTest->StartWanTest(&CBandwidthTest::OnWanTestEvent, this);
}

void CBandwidthTest::StopWanTest() {
  Trace("%s", "CBandwidthTest::StopWanTest");
  if (m_pWanTest) m_pWanTest->StopWanTest();
}

void CBandwidthTest::Trace(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  DiagLogV(m_pLog, true, pszFormat, args);
  va_end(args);
}

void CBandwidthTest::ResetConfig(int32_t anConfig[eConfigCount]) {
  for (int i = 0; i < eConfigCount; ++i) anConfig[i] = -1;
  anConfig[eConnectionCount] = 1;
}

bool CBandwidthTest::ParseConfig(const char* pszText, int32_t anConfig[eConfigCount]) {
  const char* pszItem = pszText ? pszText : "";
  while (*pszItem) {
    const char* pszEnd = std::strchr(pszItem, ';');
    const size_t nLength = pszEnd ? size_t(pszEnd - pszItem) : std::strlen(pszItem);
    const std::string item(pszItem, nLength);
    for (int i = 0; i < eConfigCount; ++i) {
      if (StartsWithNoCase(item.c_str(), kConfigKeys[i])) {
        anConfig[i] = std::atoi(item.c_str() + std::strlen(kConfigKeys[i]));
        break;
      }
    }
    pszItem += nLength;
    if (*pszItem == ';') ++pszItem;
  }
  // The server decides the load, within bounds that keep the client's
  // memory and the test's length in reason.
  anConfig[eConnectionCount] = Clamp(anConfig[eConnectionCount], 1, kMaxConnections);
  if (anConfig[eMessageSize] > kMaxMessageSize) anConfig[eMessageSize] = kMaxMessageSize;
  for (int i : {int(eUploadCount), int(eDownloadCount), int(eBurstCount), int(eMinOutstanding)})
    if (anConfig[i] > kMaxMessageCount) anConfig[i] = kMaxMessageCount;
  return ConfigCompleteAndValid(anConfig);
}

bool CBandwidthTest::ConfigCompleteAndValid(const int32_t anConfig[eConfigCount]) {
  return anConfig[eVersion] >= 2 && anConfig[eUploadCount] >= 1 && anConfig[eDownloadCount] >= 1 &&
         anConfig[eMessageSize] > 10 && anConfig[eBurstCount] > 2 && anConfig[eMinOutstanding] > 2;
}

bool CBandwidthTest::DestinationIsUrl(const char* pszDestination) {
  int a, b, c, d;
  return std::sscanf(pszDestination ? pszDestination : "", "%d.%d.%d.%d", &a, &b, &c, &d) != 4;
}

// The states' handlers. Each signals before it changes the state.

namespace {

template <class TState>
CBandwidthTest::CState* State() {
  return TState::GetInstance();
}

}  // namespace

#define S(name) State<TStates::name>()

void TStates::Null::OnStart(CBandwidthTest* p, const char* pszDestination, uint32_t nPort) {
  CBandwidthTest& t = T(p);
  if (!t.m_bInitialized) {
    t.Signal(evtBandwidthNotInitialised);
    return;
  }
  t.m_connections.clear();
  t.m_strDestination = pszDestination ? pszDestination : "";
  t.m_nPort = nPort;
  t.ResetAllData();
  if (CBandwidthTest::DestinationIsUrl(t.m_strDestination)) {
    t.SetState(S(WaitingForAddresses));
    t.QueryDns(1);
    return;
  }
  t.m_addresses.push_back(t.m_strDestination);
  if (!t.Connect()) {
    t.Signal(evtBandwidthConnectFailed);
    return;
  }
  t.SetState(S(Connecting));
}

void TStates::WaitingForAddresses::OnDnsQueryOk(CBandwidthTest* p, const std::vector<CString>& addresses) {
  CBandwidthTest& t = T(p);
  t.SaveAddressList(addresses);
  if (!t.Connect()) {
    t.Signal(evtBandwidthConnectFailed);
    t.SetState(S(Null));
    return;
  }
  t.SetState(S(Connecting));
}

void TStates::WaitingForAddresses::OnDnsQueryFailed(CBandwidthTest* p) {
  T(p).Signal(evtBandwidthDnsFailed);
  T(p).SetState(S(Null));
}

void TStates::WaitingForAddresses::OnStop(CBandwidthTest* p) { T(p).SetState(S(Stopping)); }

void TStates::Connecting::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  if (!t.GetNextAddress() || !t.Connect()) {
    t.Signal(evtBandwidthConnectFailed);
    t.SetState(S(Null));
  }
}

void TStates::Connecting::OnConnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.AddConnection(hConnection);
  CBandwidthTest::TSignalData data;
  const CString strPeer = t.m_pSockets ? t.m_pSockets->PeerName(hConnection) : CString();
  std::snprintf(data.szText, sizeof data.szText, "%s", strPeer.GetString());
  t.Signal(evtBandwidthConnected, data);
  t.SendClientId(hConnection);
  t.SendText(hConnection, kClientConfiguration);
  t.SetState(S(WaitingForConfig));
}

void TStates::Connecting::OnStop(CBandwidthTest* p) {
  T(p).CloseAllConnections();
  T(p).SetState(S(Stopping));
}

void TStates::WaitingForConfig::OnDataReceived(CBandwidthTest* p, const CString& strText) {
  CBandwidthTest& t = T(p);
  if (!CBandwidthTest::ParseConfig(strText, t.m_anConfig)) {
    t.Signal(evtBandwidthBadConfig);
    t.CloseAllConnections();
    t.SetState(S(Stopping));
    return;
  }
  CBandwidthTest::TSignalData data;
  data.anWord[0] = t.m_anConfig[CBandwidthTest::eQUpload];
  data.anWord[1] = t.m_anConfig[CBandwidthTest::eQDownload];
  data.anWord[2] = t.m_anConfig[CBandwidthTest::eQDelay];
  data.anWord[3] = t.m_anConfig[CBandwidthTest::eQLoss];
  t.Signal(evtBandwidthThresholds, data);
  if (t.MultiConnectRequired()) {
    if (!t.Connect()) {
      t.Signal(evtBandwidthConnectFailed);
      t.CloseAllConnections();
      t.SetState(S(Stopping));
      return;
    }
    t.SetState(S(StartingAdditionalConnections));
    return;
  }
  t.StartStopwatch();
  t.SendMessages(t.m_anConfig[CBandwidthTest::eBurstCount]);
  t.SetState(S(Uploading));
}

void TStates::WaitingForConfig::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  T(p).RemoveConnection(hConnection);
  T(p).Signal(evtBandwidthConnectFailed);
  T(p).SetState(S(Null));
}

void TStates::WaitingForConfig::OnStop(CBandwidthTest* p) {
  T(p).CloseAllConnections();
  T(p).SetState(S(Stopping));
}

void TStates::StartingAdditionalConnections::OnConnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.AddConnection(hConnection);
  t.SendClientId(hConnection);
  if (t.ConnectionsComplete()) {
    t.StartStopwatch();
    t.SendMessages(t.m_anConfig[CBandwidthTest::eBurstCount]);
    t.SetState(S(Uploading));
    return;
  }
  if (!t.Connect()) {
    t.Signal(evtBandwidthConnectFailed);
    t.CloseAllConnections();
    t.SetState(S(Stopping));
  }
}

void TStates::StartingAdditionalConnections::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  t.Signal(evtBandwidthConnectFailed);
  t.CloseAllConnections();
  t.SetState(t.AllConnectionsClosed() ? S(Null) : S(Stopping));
}

void TStates::Uploading::OnDataReceived(CBandwidthTest* p, const CString& strText) {
  CBandwidthTest& t = T(p);
  if (!EqualsNoCase(strText, "ack")) return;
  ++t.m_nAcknowledged;
  const int32_t nUploadCount = t.m_anConfig[CBandwidthTest::eUploadCount];
  if (t.AllMessagesReceivedByServer()) {
    t.StopStopwatch();
    t.SignalWords(evtBandwidthUploadFinished, 100, int32_t(t.CurrentRate(t.m_nAcknowledged, false)));
    t.StartStopwatch();
    t.SetState(S(Downloading));
    return;
  }
  const int32_t nPercent = int32_t(uint64_t(t.m_nAcknowledged) * 100 / uint32_t(nUploadCount));
  if (nPercent != t.m_nLastPercent) {
    t.m_nLastPercent = nPercent;
    t.SignalWords(evtBandwidthUploadProgress, nPercent, int32_t(t.CurrentRate(t.m_nAcknowledged, true)));
  }
  if (!t.AllMessagesSent() && t.OutstandingMessageLessThen(t.m_anConfig[CBandwidthTest::eMinOutstanding]))
    t.SendMessages(t.m_anConfig[CBandwidthTest::eBurstCount]);
}

void TStates::Uploading::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  t.StopStopwatch();
  t.Signal(evtBandwidthUploadFailed);
  if (t.AllConnectionsClosed()) {
    t.SetState(S(Null));
    return;
  }
  t.CloseAllConnections();
  t.SetState(S(Stopping));
}

void TStates::Uploading::OnSendFail(CBandwidthTest* p) {
  CBandwidthTest& t = T(p);
  t.StopStopwatch();
  t.Signal(evtBandwidthUploadFailed);
  t.CloseAllConnections();
  t.SetState(S(Stopping));
}

void TStates::Uploading::OnStop(CBandwidthTest* p) {
  T(p).StopStopwatch();
  T(p).CloseAllConnections();
  T(p).SetState(S(Stopping));
}

void TStates::Downloading::OnDataReceived(CBandwidthTest* p, const CString& strText) {
  CBandwidthTest& t = T(p);
  if (!EqualsNoCase(strText, "data") || t.m_connections.empty()) return;
  t.SendText(t.m_connections[t.m_nAcksSent % t.m_connections.size()], "ack");
  ++t.m_nAcksSent;
  ++t.m_nReceived;
  if (t.AllMessagesReceived()) {
    t.StopStopwatch();
    t.SignalWords(evtBandwidthDownloadFinished, 100, int32_t(t.CurrentRate(t.m_nReceived, false)));
    t.CloseAllConnections();
    t.SetState(S(Disconnecting));
    return;
  }
  const int32_t nPercent =
      int32_t(uint64_t(t.m_nReceived) * 100 / uint32_t(t.m_anConfig[CBandwidthTest::eDownloadCount]));
  if (nPercent != t.m_nLastPercent) {
    t.m_nLastPercent = nPercent;
    t.SignalWords(evtBandwidthDownloadProgress, nPercent, int32_t(t.CurrentRate(t.m_nReceived, true)));
  }
}

void TStates::Downloading::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  t.StopStopwatch();
  t.Signal(evtBandwidthDownloadFailed);
  if (t.AllConnectionsClosed()) {
    t.SetState(S(Null));
    return;
  }
  t.CloseAllConnections();
  t.SetState(S(Stopping));
}

void TStates::Downloading::OnStop(CBandwidthTest* p) {
  T(p).StopStopwatch();
  T(p).CloseAllConnections();
  T(p).SetState(S(Stopping));
}

void TStates::Disconnecting::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  if (!t.AllConnectionsClosed()) return;
  t.StartWanTest();
  t.SetState(S(WanTesting));
}

void TStates::WanTesting::OnWanTestProgress(CBandwidthTest* p, int32_t nPercent) {
  T(p).SignalWords(evtBandwidthWanProgress, nPercent);
}

void TStates::WanTesting::OnWanTestServerInfo(CBandwidthTest* p, int32_t nValue) {
  CBandwidthTest::TSignalData data;
  data.anWord[25] = nValue;
  T(p).Signal(evtBandwidthWanServer, data);
}

void TStates::WanTesting::OnWanTestFinish(CBandwidthTest* p, const TWanResult* pResults, int32_t nCount) {
  CBandwidthTest::TSignalData data;
  data.pWanResults = pResults;
  data.anWord[1] = nCount;
  T(p).Signal(evtBandwidthWanResults, data);
  T(p).Signal(evtBandwidthFinished);
  T(p).SetState(S(Null));
}

void TStates::WanTesting::OnWanTestError(CBandwidthTest* p) {
  T(p).Signal(evtBandwidthWanFailed);
  T(p).SetState(S(Null));
}

void TStates::WanTesting::OnStop(CBandwidthTest* p) {
  T(p).StopWanTest();
  T(p).SetState(S(Stopping));
}

void TStates::Stopping::OnDisconnected(CBandwidthTest* p, uint32_t hConnection) {
  CBandwidthTest& t = T(p);
  t.RemoveConnection(hConnection);
  if (t.AllConnectionsClosed()) End(p);
}

void TStates::Stopping::End(CBandwidthTest* p) {
  T(p).Signal(evtBandwidthStopped);
  T(p).SetState(S(Null));
}

#undef S
