// CRtpTransceiver: the WAN test's probes. Every tick sends one RTP probe to
// the chosen server of the next WAN, 50 passes over all WANs; the servers
// echo them back and the round trips rank the WANs.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/ticksource.h"
#include "options/wan_config.h"
#include "options/wan_result.h"

class IWanUdpReceiver {
 public:
  // A datagram from nAddress (network order) and nPort, on a worker thread.
  virtual void OnReceive(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) = 0;

 protected:
  ~IWanUdpReceiver() = default;
};

// One UDP socket on a free port, receiving into the receiver.
class IWanUdp {
 public:
  virtual ~IWanUdp() = default;
  // Appends why not to the error text on failure.
  virtual bool Open(IWanUdpReceiver* pReceiver, CString& strError) = 0;
  virtual bool SendTo(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) = 0;
  virtual void Close() = 0;
};

class CRtpTransceiver : private IWanUdpReceiver {
 public:
  static constexpr uint32_t kPasses = 50;
  static constexpr uint32_t kWaitTicks = 50;
  static constexpr uint16_t kProbePort = 80;
  static constexpr uint32_t kPayloadBytes = 160;

  enum EResult { eResultOk, eResultAllLost, eResultNotReady };

  // The clock stamps probes and echoes (the multimedia timer unless given).
  CRtpTransceiver(IWanUdp* pUdp, ITickSource* pTicks = nullptr);
  CRtpTransceiver(const CRtpTransceiver&) = delete;
  CRtpTransceiver& operator=(const CRtpTransceiver&) = delete;
  ~CRtpTransceiver();

  // The list must outlive the test. The server index is the same in every WAN.
  bool Start(const TWanList* pList, CString& strError, int32_t& nServerIndex);
  void Stop();
  // One tick: true once the passes and the wait for late echoes are over.
  bool SendNext();
  uint32_t Progress() const;
  // The ranked results, best first, when the test is over.
  EResult GetResults(std::vector<TWanResult>& results);

  // Datagrams as the socket delivers them (public for the tests).
  void OnReceive(uint32_t nAddress, uint16_t nPort, const uint8_t* pData, uint32_t nLength) override;

 private:
  struct TProbe {
    uint32_t nWan = 0;
    uint32_t nAddress = 0;
    uint32_t nPass = 0;
    uint64_t nSendMs = 0;
    uint64_t nReceiveMs = 0;  // 0 while no echo came back
    bool bSent = false;
  };
  void SendProbe(uint32_t nWan, uint32_t nAddress);
  uint64_t Now();

  IWanUdp* m_pUdp;
  ITickSource& m_ticks;
  CTickClock m_clock;
  uint64_t m_nClockBaseMs = 1;  // so that no stamp is 0
  CCriticalSection m_clockLock;
  const TWanList* m_pList = nullptr;
  uint32_t m_nWanIndex = 0;
  uint32_t m_nWanCount = 0;
  uint32_t m_nTotal = 0;
  uint32_t m_nSent = 0;
  int32_t m_nServerIndex = -1;
  uint32_t m_nPass = 0;
  uint32_t m_nWaitTicks = 0;
  bool m_bOpen = false;
  CCriticalSection m_lock;  // the probe table
  std::map<uint32_t, std::vector<TProbe>> m_probes;  // by server address
};

// Ranks results: fewer lost probes first, then lower average, then lower
// maximum round trip, then lower WAN number.
void RankWanResults(std::vector<TWanResult>& results);
