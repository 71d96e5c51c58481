// What the kernel needs of its neighbours, as narrow interfaces: the P2P
// interface that carries the server link and the channels, the resolver of
// the connection servers, the session key object, the user's settings, the
// windows it notifies, and the program's shell (command line, identity,
// machine, log, error reports, the stored account password). The Windows
// build supplies them over the real services (kernel_win); tests hand in
// their own.
//
// Every call from the kernel into them is made with the kernel lock held,
// except where a comment says otherwise. The transport and the resolver
// call back into the kernel's public callbacks from their own threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/ticksource.h"
#include "records/history_object.h"
#include "records/user_files.h"
#include "kernel/signaling_objects.h"
#include "kernel/web_config.h"

class CKernel;

// A window as the kernel holds it (a window handle of the system).
typedef void* TWindowHandle;

// An IPv4 socket address: the address in network byte order and the port.
struct TServerAddress {
  uint32_t nAddress = 0;
  uint16_t nPort = 0;
};

// A status report of the transport (source 0) or of a SAR layer (source 1).
struct TTransportStatus {
  int32_t nCode = 0;       // 0 OK, 3 error, 8 closed
  int32_t nSource = 0;     // 0 transport, 1 SAR
  int32_t nTcpLink = 0;    // 1: the report is about the TCP link
  int32_t nChannel = -1;   // 64: the server link
  CString strDetail;
  int32_t nSarChannel = -1;
  int32_t nCloseReason = 0;  // 0 too many retransmissions, 1 too many outstanding messages
};

// The P2P interface's record of this client's addresses.
struct TTransportAddressRecord {
  CString strText;           // the public address as text
  uint32_t nNatType = 0;
  uint32_t nPublicAddress = 0;  // network byte order
  uint16_t nPublicPort = 0;
};

// The session key object: the key-exchange pair of the container and the
// server's session key once imported.
class IKernelSessionKeys {
 public:
  virtual ~IKernelSessionKeys() = default;
  virtual bool AcquireContext(const char* pszContainer, uint32_t nProviderType) = 0;
  virtual uint32_t GetLastError() = 0;
  virtual bool GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) = 0;
  // Lower-case hexadecimal, two digits a byte, at most nLimit characters.
  virtual bool GetPublicKeyHex(CString& strText, int nLimit) = 0;
  virtual bool ImportSessionKey(const uint8_t* pKey, uint32_t nLength) = 0;
};

// The P2P interface with its transports. The kernel gives itself at Init;
// the transport calls CKernel::OnTransportStatus, OnMessageReceived,
// OnPeerConnectResult, OnNatResult and OnHeartbeatDetermination.
class IKernelTransport {
 public:
  enum EMethod : int32_t { eUdp = 0, eTcp = 1 };
  enum ERoute : int32_t { eRouteAuto = 1, eRouteServer = 2, eRoutePeer = 3 };
  static constexpr int32_t kServerLink = 64;

  virtual ~IKernelTransport() = default;
  virtual bool Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) = 0;
  // Without the kernel lock: it stops threads that take it.
  virtual void Shutdown() = 0;
  // The transport connects and reports; false when it cannot start.
  virtual bool SetConnectionServerAddress(const TServerAddress& server, const CString& strUserName,
                                          const CString& strProxyUser, const CString& strProxyPassword) = 0;
  virtual void SetCommunicationMethod(int32_t nMethod) = 0;
  virtual int32_t GetCommunicationMethod() = 0;
  // The key that enciphers the server link from now on; none: plain.
  virtual void SetServerSessionKey(IKernelSessionKeys* pKeys) = 0;
  virtual void ApplyNatSwitch() = 0;
  virtual void StartHeartbeatDetermination(uint32_t nIntervalMs) = 0;
  virtual void StopHeartbeatDetermination() = 0;
  virtual bool IsHeartbeatDeterminationRunning() = 0;
  virtual bool IsHeartbeatDeterminationFinished() = 0;
  // -1: any port.
  virtual void SetLocalPort(int32_t nPort) = 0;
  virtual uint16_t GetLocalPort() = 0;
  // The message's bytes lie at pBuffer[12..nLength); the lead bytes are
  // the transport's. The route (1 automatic, 2 server, 3 peer) becomes the
  // one used. The channel is -1 for the server.
  virtual bool Send(uint8_t* pBuffer, uint32_t nLength, bool bEncrypt, int32_t& nRoute, int32_t nChannel) = 0;
  // Frees the channel (64: the server link).
  virtual void ReleaseChannel(int32_t nChannel) = 0;
  // The object on channel 0..63, or none.
  virtual CSignalingObject* GetChannelObject(int32_t nChannel) = 0;
  virtual int32_t FindChannelByPeerCallId(uint32_t nPeerCallId) = 0;
  virtual int32_t FindChannelByClientId(uint64_t nClientId, uint32_t nCallId) = 0;
  virtual bool AreChannelsInUse() = 0;
  virtual uint8_t GetStatusByte() = 0;
  virtual TTransportAddressRecord GetAddressRecord() = 0;
  virtual bool GetConnectionFlag() = 0;
};

// The resolver of the connection servers. Asynchronous answers arrive in
// CKernel::OnAddressResolved on the resolver's worker.
class IKernelResolver {
 public:
  static constexpr uint32_t kAsync = 0x10000000;

  virtual ~IKernelResolver() = default;
  virtual bool Init(CSyncObject* pKernelLock, const CString& strDomain, CKernel* pKernel) = 0;
  // Without the kernel lock.
  virtual void Shutdown() = 0;
  // Looks the label up in the operator's domain.
  virtual void GetRandomAddress(const CString& strLabel, uint32_t nFlags, int32_t nPort, bool bFinal) = 0;
  // The system resolver, at once: the first IPv4 address of the name.
  virtual bool ResolveAddress(const CString& strHost, uint16_t nPort, TServerAddress& address) = 0;
};

// The logged-on user's settings.
class IKernelSettings {
 public:
  virtual ~IKernelSettings() = default;
  virtual void Load(const CString& strUserName) = 0;
  virtual void SetDefaults() = 0;
  virtual bool GetProxyAuthentication() = 0;
  virtual CString GetProxyUsername() = 0;
  virtual CString GetProxyPassword() = 0;
  virtual CString GetMyDisplayPicture() = 0;
};

// The windows the kernel tells what happens. Sends never wait for the
// window's thread except Send, which the kernel calls without its lock.
class IKernelWindows {
 public:
  virtual ~IKernelWindows() = default;
  virtual bool IsWindow(TWindowHandle hWnd) = 0;
  virtual bool IsWindowVisible(TWindowHandle hWnd) = 0;
  virtual bool IsWindowOfThisProcess(TWindowHandle hWnd) = 0;
  virtual bool SendNotify(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) = 0;
  virtual intptr_t Send(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) = 0;
};

// The product as the version resource and the build name it.
struct TKernelIdentity {
  CString strDomain;          // the operator's internet domain
  CString strClientUrl;       // the client web server, no trailing slash
  int32_t nProductInfo1 = 100;
  int32_t nProductInfo2 = 580;
  int32_t nWxxInfo = 156;
  bool bVersionKnown = false;  // the product version could be read
  int32_t nMajor = 0;
  int32_t nMinor = 0;
  int32_t nBuild = 0;
  CString strVersionText;      // "%d.%d build %d"
  CString strVersionValue;     // the resource's "ProductVersion" string; empty when none
  CString strVersionError;     // why the version could not be read
  int32_t nVersionError = 0;
};

// What the kernel uses of the program's shell and main window.
class IKernelHost {
 public:
  virtual ~IKernelHost() = default;
  // One line of the application log.
  virtual void LogLine(const char* pszText) = 0;
  // A command-line switch: true when given, with its value when asked.
  virtual bool GetSwitch(const char* pszName, CString* pValue) = 0;
  virtual bool IsControlKeyDown() = 0;
  virtual bool GetMacAddress(uint8_t abAddress[6]) = 0;
  virtual bool GetAdapterIpAddress(uint32_t& nAddress) = 0;  // network byte order
  virtual bool IsAutoPhonebookEnabled() = 0;
  virtual void SendErrorReport(const CString& strTitle, const CString& strText) = 0;
  virtual bool CreateGuidString(CString& strGuid) = 0;
  virtual const TKernelIdentity& GetIdentity() = 0;
  // The stored account password (the main window's), for a reconnect.
  virtual CString GetAccountPassword() = 0;
  // The user name that error reports carry; waits at most 100 ms for its
  // lock. Called without the kernel lock.
  virtual void SetErrorReportUserName(const CString& strUserName) = 0;
  // Starts, ManStops, Crashes, AutoStops, LogonOk, LogonFail, StartPSTN,
  // StartP2P, StartClick2Call, ConnPSTN, ConnP2P, ConnClick2Call.
  virtual void GetUsageCounters(uint32_t anCounters[12]) = 0;
  // Secrets kept in memory for longer than one step are kept protected.
  virtual std::string ProtectSecret(const CString& strSecret) = 0;
  virtual CString UnprotectSecret(const std::string& strProtected) = 0;
};

// The objects that the kernel creates and owns.
class IKernelFactory {
 public:
  virtual std::unique_ptr<IKernelTransport> CreateTransport() = 0;
  virtual std::unique_ptr<IKernelResolver> CreateResolver() = 0;
  virtual std::unique_ptr<IKernelSessionKeys> CreateSessionKeys() = 0;
  virtual std::unique_ptr<IKernelSettings> CreateSettings(CSyncObject* pKernelLock) = 0;
  // Until the calls subsystem supplies them these may be none.
  virtual std::unique_ptr<IKernelCallGroupTable> CreateCallGroupTable() = 0;
  virtual std::unique_ptr<IKernelConference> CreateConference(CKernel* pKernel) = 0;
  virtual std::unique_ptr<IKernelSound> LoadSound(uint32_t nResourceId) = 0;
  // A P2P session for an incoming request, or none.
  virtual IP2PSessionObject* CreateSession(CKernel* pKernel, TWindowHandle hWnd, uint32_t nMessage) = 0;
  virtual IHistoryObjectFactory& HistoryObjects() = 0;
  // The seed of the kernel's random numbers (the system's cryptographic
  // generator in the program).
  virtual uint64_t RandomSeed() = 0;

 protected:
  ~IKernelFactory() = default;
};

// The times of the kernel's timers, in milliseconds; tests shorten them.
struct TKernelTimings {
  uint32_t nLogonTimeoutMs = 60000;
  uint32_t nLogoffTimeoutMs = 30000;
  uint32_t nHeartbeatResponseTimeoutMs = 60000;
  uint32_t nRegistrationTimeoutMs = 60000;
  uint32_t nPasswordChangeTimeoutMs = 30000;
  uint32_t nEmailChangeTimeoutMs = 30000;
  uint32_t nTestTimeoutMs = 5000;
  uint32_t nConnectWatchdogMs = 60000;
  uint32_t nRequestGraceMs = 30000;      // added to every request's own time-out
  uint32_t nAddressFailWaitMs = 1000;
  uint32_t nInitialHeartbeatMs = 10000;
  // Reconnect back-off by attempt: up to 4, 5 to 8, 9 to 12, from 13 on:
  // the shortest delay, then the number of steps and the step a random
  // draw adds.
  struct TBackoff {
    uint32_t nMinimumMs;
    uint32_t nSteps;
    uint32_t nStepMs;
  } aBackoff[4] = {{2500, 7500, 1}, {30000, 30000, 1}, {120000, 180, 1000}, {600000, 1200, 1000}};
  uint32_t nWindowMessageLifetimeMs = 120000;  // how long a sent WindowMsgV1 may be answered
  bool bRunTimerThread = true;                 // tests drive the timers themselves
};

struct TKernelServices {
  IKernelFactory* pFactory = nullptr;
  IKernelWindows* pWindows = nullptr;
  IKernelHost* pHost = nullptr;
  IWebConfigFetcher* pWebFetcher = nullptr;
  Zel::Calls::TUserFileServices files;
  ITickSource* pTicks = nullptr;  // the system's tick count when none
  TKernelTimings timings;
};
