// Stand-ins of the kernel's neighbours for tests: a transport that keeps
// what the kernel sends and hands back what a scripted server answers, a
// resolver, session keys, settings, windows that record every message, a
// shell, a tick source moved by hand, and the factory that makes them.
// Everything runs in the test's process and thread; only the web
// configuration's download runs on a thread of its own.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "records/history_records.h"
#include "kernel/kernel.h"
#include "kernel/kernel_services.h"

namespace Zel::Kernel::Testing {

class CManualTicks final : public ITickSource {
 public:
  uint32_t GetTickMs() override { return m_nNow; }
  void Advance(uint32_t nMs) { m_nNow += nMs; }
  uint32_t m_nNow = 1000000;
};

// One message the kernel sent, decoded, with how it was sent.
struct TSentMessage {
  std::shared_ptr<CVoipSignalingMessageV2> pMessage;
  bool bEncrypt = false;
  int32_t nRoute = 0;
  int32_t nChannel = -1;
  int32_t Type() const { return pMessage->m_ieHeaderV2.nMessageType; }
};

class CFakeTransport final : public IKernelTransport {
 public:
  // Answers a message the kernel sent by queueing messages to deliver.
  using TResponder = std::function<void(CFakeTransport& transport, const CVoipSignalingMessageV2& sent)>;

  bool Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) override;
  void Shutdown() override { m_bShutdown = true; }
  bool SetConnectionServerAddress(const TServerAddress& server, const CString& strUserName,
                                  const CString& strProxyUser, const CString& strProxyPassword) override;
  void SetCommunicationMethod(int32_t nMethod) override { m_nMethod = nMethod; }
  int32_t GetCommunicationMethod() override { return m_nMethod; }
  void SetServerSessionKey(IKernelSessionKeys* pKeys) override { m_pServerKey = pKeys; }
  void ApplyNatSwitch() override { ++m_nNatSwitches; }
  void StartHeartbeatDetermination(uint32_t nIntervalMs) override { m_determinations.push_back(nIntervalMs); }
  void StopHeartbeatDetermination() override { m_bDeterminationRunning = false; }
  bool IsHeartbeatDeterminationRunning() override { return m_bDeterminationRunning; }
  bool IsHeartbeatDeterminationFinished() override { return m_bDeterminationFinished; }
  void SetLocalPort(int32_t nPort) override { m_nLocalPort = nPort; }
  uint16_t GetLocalPort() override { return 40000; }
  bool Send(uint8_t* pBuffer, uint32_t nLength, bool bEncrypt, int32_t& nRoute, int32_t nChannel) override;
  void ReleaseChannel(int32_t nChannel) override;
  CSignalingObject* GetChannelObject(int32_t nChannel) override;
  int32_t FindChannelByPeerCallId(uint32_t nPeerCallId) override;
  int32_t FindChannelByClientId(uint64_t nClientId, uint32_t nCallId) override;
  bool AreChannelsInUse() override;
  uint8_t GetStatusByte() override { return 7; }
  TTransportAddressRecord GetAddressRecord() override { return m_addressRecord; }
  bool GetConnectionFlag() override { return true; }

  // Queues a message for the kernel, encoded as the server would send it.
  void Queue(CVoipSignalingMessageV2& message, int32_t nChannel = -1, bool bDirect = false);
  void QueueBytes(std::vector<uint8_t> bytes, int32_t nChannel = -1, bool bDirect = false);
  // Delivers the queued messages (and those their handling queues).
  void Pump();
  // The messages of a type the kernel sent, in order.
  std::vector<TSentMessage> SentOfType(int32_t nType) const;
  const TSentMessage* LastOfType(int32_t nType) const;

  CKernel* m_pKernel = nullptr;
  CString m_strDomain;
  bool m_bInitOk = true;
  bool m_bShutdown = false;
  bool m_bSendOk = true;
  bool m_bServerAddressOk = true;
  int32_t m_nMethod = eUdp;
  int m_nServerAddressCalls = 0;
  TServerAddress m_server;
  CString m_strServerUser;
  IKernelSessionKeys* m_pServerKey = nullptr;
  int m_nNatSwitches = 0;
  std::vector<uint32_t> m_determinations;
  bool m_bDeterminationRunning = false;
  bool m_bDeterminationFinished = false;
  int32_t m_nLocalPort = 0;
  std::vector<TSentMessage> m_sent;
  std::vector<int32_t> m_released;
  CSignalingObject* m_apObjects[64] = {};
  std::map<uint32_t, int32_t> m_peerCallIds;
  TTransportAddressRecord m_addressRecord;
  TResponder m_responder;

 private:
  struct TQueued {
    std::vector<uint8_t> bytes;
    int32_t nChannel;
    bool bDirect;
  };
  std::deque<TQueued> m_queue;
};

class CFakeResolver final : public IKernelResolver {
 public:
  struct TLookup {
    CString strLabel;
    uint32_t nFlags;
    int32_t nPort;
    bool bFinal;
  };
  bool Init(CSyncObject*, const CString& strDomain, CKernel* pKernel) override {
    m_pKernel = pKernel;
    m_strDomain = strDomain;
    return m_bInitOk;
  }
  void Shutdown() override {}
  void GetRandomAddress(const CString& strLabel, uint32_t nFlags, int32_t nPort, bool bFinal) override {
    m_lookups.push_back({strLabel, nFlags, nPort, bFinal});
  }
  bool ResolveAddress(const CString& strHost, uint16_t nPort, TServerAddress& address) override;

  CKernel* m_pKernel = nullptr;
  CString m_strDomain;
  bool m_bInitOk = true;
  std::vector<TLookup> m_lookups;
  std::vector<CString> m_resolved;
  bool m_bResolveOk = true;
};

class CFakeKeys final : public IKernelSessionKeys {
 public:
  bool AcquireContext(const char*, uint32_t) override { return m_nAcquireFailures-- <= 0; }
  uint32_t GetLastError() override { return 0x8009000F; }
  bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) override;
  bool GetPublicKeyHex(CString& strText, int nLimit) override;
  bool ImportSessionKey(const uint8_t* pKey, uint32_t nLength) override;

  int m_nAcquireFailures = 0;
  bool m_bHasKey = true;
  bool m_bImportOk = true;
  std::vector<uint8_t> m_imported;
};

class CFakeSettings final : public IKernelSettings {
 public:
  void Load(const CString& strUserName) override { m_loads.push_back(strUserName); }
  void SetDefaults() override { ++m_nDefaults; }
  bool GetProxyAuthentication() override { return m_bProxyAuthentication; }
  CString GetProxyUsername() override { return "proxyuser"; }
  CString GetProxyPassword() override { return "proxysecret"; }
  CString GetMyDisplayPicture() override { return m_strMyPicture; }

  std::vector<CString> m_loads;
  int m_nDefaults = 0;
  bool m_bProxyAuthentication = false;
  CString m_strMyPicture;
};

// What reached a window, the heap payload read and deleted as the
// receiver would.
struct TWindowMessage {
  TWindowHandle hWindow;
  uint32_t nMessage;
  uintptr_t wParam;
  intptr_t lParam;
  std::string strText;   // a text payload, or the type of a message copy
  int32_t nMessageType = -1;
};

// What a receiver does with the kernel message's lparam: reads it into the
// record and deletes the heap object (the record's lparam becomes 0).
void TakeKernelPayload(TWindowMessage& message);
// The same for the answer of a pending or account request: a message copy.
void TakeAnswerPayload(TWindowMessage& message);

class CFakeWindows final : public IKernelWindows {
 public:
  static constexpr uint32_t kKernelMessage = 0x8005;
  static constexpr uint32_t kWebConfigMessage = 0x800C;
  static constexpr uint32_t kAnswerMessage = 0x8100;

  bool IsWindow(TWindowHandle hWnd) override;
  bool IsWindowVisible(TWindowHandle hWnd) override { return IsWindow(hWnd) && !m_hidden.count(hWnd); }
  bool IsWindowOfThisProcess(TWindowHandle hWnd) override { return IsWindow(hWnd) && !m_foreign.count(hWnd); }
  bool SendNotify(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override;
  intptr_t Send(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) override;

  // The kernel message's codes in order; the records of another window.
  std::vector<int32_t> Codes();
  std::vector<TWindowMessage> To(TWindowHandle hWnd);
  void Clear();

  std::mutex m_mutex;
  std::map<TWindowHandle, bool> m_windows;  // window -> alive
  std::map<TWindowHandle, bool> m_hidden;
  std::map<TWindowHandle, bool> m_foreign;
  TWindowHandle m_hMain = reinterpret_cast<TWindowHandle>(0x1000);
  bool m_bSendOk = true;
  std::vector<TWindowMessage> m_received;
};

class CFakeHost final : public IKernelHost {
 public:
  CFakeHost();
  void LogLine(const char* pszText) override;
  bool GetSwitch(const char* pszName, CString* pValue) override;
  bool IsControlKeyDown() override { return m_bControl; }
  bool GetMacAddress(uint8_t abAddress[6]) override;
  bool GetAdapterIpAddress(uint32_t& nAddress) override;
  bool IsAutoPhonebookEnabled() override { return m_bAutoPhonebook; }
  void SendErrorReport(const CString& strTitle, const CString& strText) override;
  bool CreateGuidString(CString& strGuid) override;
  const TKernelIdentity& GetIdentity() override { return m_identity; }
  CString GetAccountPassword() override { return m_strAccountPassword; }
  void SetErrorReportUserName(const CString& strUserName) override { m_strReportUser = strUserName; }
  void GetUsageCounters(uint32_t anCounters[12]) override;
  std::string ProtectSecret(const CString& strSecret) override;
  CString UnprotectSecret(const std::string& strProtected) override;

  // The log lines that contain the text.
  std::vector<std::string> LogLinesWith(const char* pszText);

  std::mutex m_mutex;
  std::vector<std::string> m_log;
  std::map<std::string, std::string> m_switches;  // lower-case name -> value
  bool m_bControl = false;
  bool m_bAutoPhonebook = true;
  TKernelIdentity m_identity;
  CString m_strAccountPassword = "stored-secret";
  CString m_strReportUser;
  std::vector<std::pair<std::string, std::string>> m_reports;
  int m_nGuids = 0;
};

class CFakeFactory final : public IKernelFactory {
 public:
  explicit CFakeFactory(const Zel::Calls::TUserFileServices& files) : m_history(files) {}

  std::unique_ptr<IKernelTransport> CreateTransport() override;
  std::unique_ptr<IKernelResolver> CreateResolver() override;
  std::unique_ptr<IKernelSessionKeys> CreateSessionKeys() override;
  std::unique_ptr<IKernelSettings> CreateSettings(CSyncObject*) override;
  std::unique_ptr<IKernelCallGroupTable> CreateCallGroupTable() override { return std::move(m_pCallGroups); }
  std::unique_ptr<IKernelConference> CreateConference(CKernel*) override { return nullptr; }
  std::unique_ptr<IKernelSound> LoadSound(uint32_t) override { return nullptr; }
  IP2PSessionObject* CreateSession(CKernel*, TWindowHandle, uint32_t) override { return nullptr; }
  IHistoryObjectFactory& HistoryObjects() override { return m_history; }
  uint64_t RandomSeed() override { return m_nSeed; }

  // The objects made, owned by the kernel.
  CFakeTransport* m_pTransport = nullptr;
  CFakeResolver* m_pResolver = nullptr;
  CFakeKeys* m_pKeys = nullptr;
  CFakeSettings* m_pSettings = nullptr;
  uint64_t m_nSeed = 42;
  // Handed to the kernel when it is made.
  std::unique_ptr<IKernelCallGroupTable> m_pCallGroups;

 private:
  CHistoryRecordFactory m_history;
};

}  // namespace Zel::Kernel::Testing
