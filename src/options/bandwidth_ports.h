// What the bandwidth test needs of the socket layer and of the name
// resolvers. The Windows build puts the program's socket layer and DNS
// service behind them; the tests fakes.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"

// Socket events as the socket layer numbers them.
enum EBandwidthSocketEvent {
  eBandwidthConnected = 1,
  eBandwidthConnectError = 2,
  eBandwidthClosed = 3,
  eBandwidthData = 5,
};

class IBandwidthSocketOwner {
 public:
  // On the socket layer's thread; pData and nLength only for eBandwidthData.
  virtual void OnSocketEvent(int nEvent, uint32_t hConnection, const uint8_t* pData, uint32_t nLength) = 0;

 protected:
  ~IBandwidthSocketOwner() = default;
};

// TCP connections with the socket layer's typed framing (every message one
// frame).
class IBandwidthSockets {
 public:
  virtual ~IBandwidthSockets() = default;
  virtual bool Connect(const char* pszHost, uint16_t nPort, IBandwidthSocketOwner* pOwner, uint32_t& hConnection) = 0;
  virtual bool Send(uint32_t hConnection, const void* pData, uint32_t nLength) = 0;
  virtual void Close(uint32_t hConnection) = 0;
  virtual CString PeerName(uint32_t hConnection) = 0;
};

class IBandwidthDnsSink {
 public:
  virtual void OnQueryFailed(uint32_t nRequestId) = 0;
  virtual void OnQueryResult(uint32_t nRequestId, const std::vector<CString>& addresses,
                             const std::vector<CString>& names) = 0;

 protected:
  ~IBandwidthDnsSink() = default;
};

// Asynchronous A queries; the answer comes to the sink on another thread.
class IBandwidthResolver {
 public:
  enum EMethod { eSystem = 1, eOperatorServer = 2, eOverHttp = 3 };
  virtual ~IBandwidthResolver() = default;
  virtual bool Query(int nMethod, const char* pszName, IBandwidthDnsSink* pSink, uint32_t nRequestId) = 0;
};
