// CNatDetector: the NAT detector's logic, free of sockets, threads and
// clocks. Against the operator's Z-Stun server it works out the client's
// public address and port, its NAT type and the step by which its NAT hands
// out ports (the port prediction, "Prophecy" in its texts); it probes the
// public address of single channels (a SIP probe or a Z-Stun request from
// the channel's socket), and it measures how long the NAT keeps an idle UDP
// mapping, for the heartbeat interval.
//
// Everything it needs of the world it asks of its host: sockets of the UDP
// transport, address conversion, timers, the server's address lookup and
// the owner's events. The Windows detector (CP2PDet) is that host over the
// transport, two timer queues and the DNS resolver; tests drive it with a
// fake host and a fake clock.
//
// Timers: ids 0 to 4 belong to the detection (0 re-detection, 1 reply
// wait, 2 and 3 channel probe time-outs with the channel as parameter, 4
// address lookup retry), 5 to 7 to the heartbeat determination (5 the trial
// interval, 6 the registration wait, 7 the check wait).
//
// No lock of its own: every call comes with the owner's lock held.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "p2p/nat_evaluation.h"
#include "p2p/p2p_status.h"
#include "p2p/zstun_message.h"
#include "signalling/ie_values.h"

// One event of the detector: channel probes (category 2), NAT detection (3)
// and heartbeat determination (4).
struct TNatDetectorEvent {
  enum ECategory : int32_t { eChannelProbe = 2, eNat = 3, eHeartbeat = 4 };

  int32_t nKind = eP2POk;  // EP2PStatus
  int32_t nCategory = eNat;
  int32_t nParameter = 0;  // the channel (category 2), the interval in ms (category 4)
  CString strText;         // category 3
  // "NAT detected" (category 3, kinds 0 and 1): the reported public
  // address (network order) and port (host order), type and prediction.
  uint32_t nAddress = 0;
  uint16_t nPort = 0;
  uint32_t nNatType = 0;
  int16_t nPortPrediction = 0;
  Zel::Ng::Signalling::TP2PAddressInfo addressInfo;  // category 2
};

class INatDetectorHost {
 public:
  // The detector's own sockets of the transport. The main socket is the
  // transport's; the others are extra sockets the detector opens.
  enum ESocket : int32_t {
    eSocketMain = 0,
    eSocketProbe,
    eSocketSip,
    eSocketReport,
    eSocketHeartbeat1,
    eSocketHeartbeat2,
  };

  // Opens a fresh socket on any port (closing the one held); the error
  // text says why not.
  virtual bool OpenSocket(ESocket eSocket, CString& strError) = 0;
  virtual void CloseSocket(ESocket eSocket) = 0;
  virtual bool IsSocketOpen(ESocket eSocket) = 0;
  virtual uint16_t SocketPort(ESocket eSocket) = 0;
  // To an address in network order and a port in host order.
  virtual bool SendFrom(ESocket eSocket, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                        CString& strError) = 0;
  // The transport closes its main socket and opens a new one on a random port.
  virtual bool ReopenMainSocket(CString& strError) = 0;

  // A channel's own socket, which the channel probes open.
  virtual bool OpenChannelSocket(int nChannel, CString& strError) = 0;
  virtual uint16_t ChannelSocketPort(int nChannel) = 0;
  virtual bool SendFromChannel(int nChannel, uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength,
                               CString& strError) = 0;
  // The channel's detection request id; false when the channel is not in use.
  virtual bool GetChannelRequestId(int nChannel, uint32_t& nRequestId) = 0;
  virtual void SetChannelRequestId(int nChannel, uint32_t nRequestId) = 0;
  // The first channel in use holding the request id, or -1.
  virtual int FindChannelByRequestId(uint32_t nRequestId) = 0;
  // The framing option bytes of the channel's address record.
  virtual void GetChannelOptions(int nChannel, uint8_t abOptions[4]) = 0;

  // Host text and port into an address in network order.
  virtual bool ConvertAddress(const CString& strHost, uint16_t nPort, uint32_t& nAddress, CString& strError) = 0;
  virtual CString LocalAddressText() = 0;
  virtual std::vector<CString> AdapterAddresses() = 0;
  // The local address a SIP probe advertises, host order.
  virtual bool GetIpAddress(uint32_t& nAddress) = 0;

  virtual void SetTimer(uint32_t nId, uint32_t nParameter, uint32_t nDelayMs) = 0;
  virtual void KillTimer(uint32_t nId, uint32_t nParameter) = 0;
  virtual bool IsTimerSet(uint32_t nId, uint32_t nParameter) = 0;
  // Every timer of the detection (ids 0 to 4) or of the heartbeat (5 to 7).
  virtual void KillAllTimers(bool bHeartbeat) = 0;

  // Makes sure the server's address can be looked up; false when not.
  virtual bool StartLookupService() = 0;
  // Asks for the address of the Z-Stun server; false when no lookup could
  // be queued. The answer comes through CNatDetector::OnServerAddress.
  virtual bool LookUpServer() = 0;
  virtual void CancelLookups() = 0;

  virtual void OnDetectorEvent(const TNatDetectorEvent& event) = 0;
  virtual CString ProductName() = 0;
  virtual CString ProductVersionText() = 0;

 protected:
  ~INatDetectorHost() = default;
};

class CNatDetector {
 public:
  static constexpr uint16_t kDefaultServerPort = 6901;
  static constexpr uint16_t kSipPort = 5060;

  struct TTimings {
    uint32_t nReplyWaitMs = 2000;
    uint32_t nRefreshIntervalMs = 1800000;
    uint32_t nLookupRetryMs = 2500;
    uint32_t nBackoffStepMs = 5000;
    uint16_t nCycleLimit = 3;
  };
  // The heartbeat determination counts in units of 5000 ms: the margin, the
  // first step and the shortest interval are one unit, a start adds two,
  // the longest trial is 61. A test may shrink the unit.
  struct THeartbeatTimings {
    uint32_t nUnitMs = 5000;
    uint32_t nReplyWaitMs = 2000;
    uint16_t nTryLimit = 3;
    uint16_t nRestartLimit = 3;  // restarts of a start interval that fails outright
  };

  enum ETimer : uint32_t {
    eTimerRedetect = 0,
    eTimerReplyWait = 1,
    eTimerChannelSip = 2,
    eTimerChannelZStun = 3,
    eTimerLookupRetry = 4,
    eTimerHeartbeatTrial = 5,
    eTimerHeartbeatRegistration = 6,
    eTimerHeartbeatCheck = 7,
  };

  explicit CNatDetector(INatDetectorHost& host);
  CNatDetector(const CNatDetector&) = delete;
  CNatDetector& operator=(const CNatDetector&) = delete;
  virtual ~CNatDetector() = default;

  void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetTimings(const TTimings& timings) { m_timings = timings; }
  void SetHeartbeatTimings(const THeartbeatTimings& timings) { m_heartbeatTimings = timings; }

  // A run from the address lookup (or from the first cycle when the server
  // is known); the user name goes into the result message.
  void StartDetection(const CString& strUserName);
  // Cancels timers, lookups and the extra sockets; the reported result stays.
  void StopDetection();
  // Ends the heartbeat determination too.
  void StopAll();

  void OnServerAddress(bool bResolved, uint32_t nAddress, uint16_t nPort);
  void OnTimer(uint32_t nId, uint32_t nParameter);
  // A datagram from the Z-Stun server's address: from its port or a probe
  // port (Z-Stun), or from port 5060 (the SIP echo).
  void OnZStunDatagram(uint16_t nSourcePort, const uint8_t* pData, uint32_t nLength);
  void OnSipDatagram(const uint8_t* pData, uint32_t nLength);

  // The server and the ports its replies come from.
  bool IsServerResolved() const { return m_bResolved; }
  uint32_t ServerAddress() const { return m_nServerAddress; }  // network order
  uint16_t ServerPort() const { return m_nServerPort; }
  bool IsProbePort(uint16_t nPort) const;
  // The result the owner and the server were told.
  const TNatResult& ReportedResult() const { return m_reported; }
  bool IsResultValid() const { return m_bResultValid; }
  // Every request id of the detector is drawn from one counter.
  uint32_t NextRequestId() { return ++m_nRequestCounter; }

  // The channel probes: the SIP probe with the channel's socket advertised,
  // or a Z-Stun request from a fresh socket of the channel.
  void StartChannelSipProbe(int nChannel) { SendSipProbe(nChannel, true); }
  void StartChannelZStunProbe(int nChannel, uint32_t nTimeoutMs);

  // The heartbeat determination, from the heartbeat interval in use.
  void StartHeartbeatDetermination(uint32_t nIntervalMs);
  void StopHeartbeatDetermination();
  bool IsHeartbeatDeterminationRunning() const { return m_heartbeat.bRunning; }
  bool IsHeartbeatDeterminationFinished() const { return m_heartbeat.bFinished; }

  // For tests and diagnostics.
  int State() const { return m_nState; }
  const CString& ErrorText() const { return m_strError; }

 protected:
  INatDetectorHost& Host() { return m_host; }

 private:
  // The driver's states.
  enum EState : int {
    eIdle = 0,
    eStartBasic = 1,
    eEvaluateBasic = 2,
    eAfterBasic = 3,
    eStartSip = 4,
    eCheckEcho = 5,
    eWaitEcho = 6,
    eStartBuckshot = 7,
    eEvaluateBuckshot = 8,
    eAfterBuckshot = 9,
    eStartRefresh = 10,
    eEvaluateRefresh = 11,
    eAfterRefresh = 12,
    eLookUp = 13,
    eReport = 14,
  };

  void Reset(bool bWithReported);
  void Run(bool bFromReply);
  bool Step(bool bFromReply);
  void RetrieveServerAddress(bool bRetry);
  void SendBasicProbes();
  void SendBuckshot();
  void BeginCycle();
  bool SendRequest(INatDetectorHost::ESocket eSocket, uint16_t nPort, bool bSecondReply, int nSendError,
                   int nConvertError);
  void ApplyBasicTest();
  void ApplyBuckshot();
  void ReportResult(bool bFinal);
  void SendResultMessage();
  void RaiseNatEvent(int32_t nKind, const CString& strText, const TNatDetectorEvent* pDetected = nullptr);
  void SetSendError(int nNumber, const CString& strHost, uint16_t nPort, const CString& strError);
  void SetConvertError(int nNumber, const CString& strHost, uint16_t nPort, const CString& strError);

  // Probes of single sockets (SIP echo, channels).
  void SendSipProbe(int nChannel, bool bForChannel);
  void CheckSipEcho();
  void OnChannelResult(int nChannel, bool bSip, bool bSuccess, uint32_t nPort);

  // The heartbeat determination.
  void HeartbeatStep(uint32_t nIntervalMs);
  void RegisterHeartbeatSockets();
  void CloseHeartbeatSockets();
  void OnHeartbeatReply(uint32_t nRequestId, uint32_t nPort);
  void OnHeartbeatCheck(uint32_t nPort, bool bTimedOut);
  bool SendHeartbeatRequest(INatDetectorHost::ESocket eSocket, uint32_t nRequestId, uint32_t nPort, bool bReplyHere);
  void RaiseHeartbeatEvent(int32_t nKind, int32_t nInterval);
  void StartHeartbeat(uint32_t nIntervalMs, bool bRestart);

  bool Encode(CZStunMessage& message, std::vector<uint8_t>& bytes);

  INatDetectorHost& m_host;
  TTimings m_timings;
  bool m_bEnabled = false;
  CString m_strUserName;
  uint32_t m_nRequestCounter = 0;

  // The server: its address (network order) and base port P, and its text.
  bool m_bResolved = false;
  uint32_t m_nServerAddress = 0;
  uint16_t m_nServerPort = 0;
  CString m_strServer;
  std::array<uint16_t, kBuckshotPorts> m_anProbePorts = {};
  TNatReplyTable m_replies;

  int m_nState = 0;
  bool m_bRunning = false;
  bool m_bSendOk = false;
  bool m_bDecided = false;
  bool m_bNewSocket = false;
  uint16_t m_nCycles = 0;
  uint32_t m_nRequestId = 0;
  CString m_strEvaluation;

  TNatResult m_reported;
  TNatResult m_current;
  TNatResult m_previous;
  TNatResult m_echo;
  bool m_bResultValid = false;
  CString m_strError;
  std::string m_strSipEcho;
  uint32_t m_nRetryDelayMs = 0;
  bool m_bFirstResultPending = true;
  bool m_bReportPending = false;
  bool m_bNotifyPending = false;

  THeartbeatTimings m_heartbeatTimings;
  struct THeartbeat {
    bool bRunning = false;
    bool bPending = false;
    bool bRising = false;
    bool bFinished = false;
    uint16_t anLocalPort[2] = {};
    uint32_t anPublicPort[2] = {};
    uint32_t anRegistrationId[2] = {};
    uint32_t nCheckId = 0;
    uint16_t nRegistrationTries = 0;
    uint16_t nCheckTimeouts = 0;
    uint16_t nRestarts = 0;
    int32_t nStepMs = 0;
    uint32_t nLastGoodMs = 0;
    uint32_t nCurrentMs = 0;
    uint32_t nStartMs = 0;
  } m_heartbeat;
};
