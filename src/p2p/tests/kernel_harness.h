// The connection kernel's part toward the P2P interface, as the tests play
// it: the lock, the five callbacks (recording what arrives), the key
// exchange with the server (MT_CONNECT) and sending messages at position 12
// of their buffer.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/sessioncrypto.h"
#include "p2p/p2p_interface.h"
#include "p2p/tests/p2p_win_support.h"
#include "signalling/message.h"

namespace p2ptest {

// What the interface handed to the kernel.
struct TReceived {
  uint8_t nKind = 0;
  int nChannel = 0;
  std::string strBytes;
  bool bFromPeer = false;
  int32_t nCodecId = 0;
  uint16_t nSequence = 0;
};

// An event of categories 0 and 1, as the kernel reads it.
struct TLinkEvent {
  int32_t nKind = 0;
  int32_t nCategory = 0;
  int32_t nChannel = 0;
  int32_t nReason = 0;
  std::string strText;
};

// Messages are encoded behind the 12 bytes that belong to the transport.
constexpr uint32_t kLeadBytesForTests = 12;

class CKernelHarness {
 public:
  // The key container of the tests' session keys.
  static constexpr char kContainer[] = "P2P Phonaro tests";

  CKernelHarness();
  ~CKernelHarness();

  bool Init(int32_t nMethod, const char* pszDomain = "phonaro.test");
  bool Connect(const sockaddr_in& server, const char* pszUserName = "tester");
  // Sends MT_CONNECT with this side's public key and imports the session
  // key of the answer; false (and why) when no answer came.
  bool KeyExchange(std::string& strWhy);
  // Logs on as the user of Connect (MT_LOGON), so that the server relays
  // peer messages to and from this client; false (and why) when refused.
  bool Logon(std::string& strWhy);
  // The message goes to the server (route 2), its body enciphered when asked.
  bool SendToServer(CVoipSignalingMessageV2& message, bool bEncrypt);
  bool SendOnChannel(int nChannel, CVoipSignalingMessageV2& message, bool bEncrypt, int32_t nRoute);

  // Waits for a signalling message of the type from the channel (-1: the
  // server) among those received from index nFrom on; nFrom moves past it.
  bool WaitForMessage(int nChannel, int32_t nType, CVoipSignalingMessageV2* pMessage, size_t& nFrom,
                      uint32_t nDeadlineMs = testkit::kDeadlineMs);
  // Counts the messages of a type received so far.
  size_t CountMessages(int nChannel, int32_t nType);
  bool WaitForEvent(const std::function<bool(const TLinkEvent&)>& fnMatch, uint32_t nDeadlineMs = testkit::kDeadlineMs);
  std::vector<TReceived> Received();
  std::vector<TLinkEvent> Events();

  // A session key for a channel: its public key blob as hexadecimal text,
  // and the import of the peer's wrapped key.
  static bool NewChannelKey(std::unique_ptr<CSessionCrypto>& pKey, std::string& strPublicHex);
  static bool ImportWrappedKey(CSessionCrypto& key, const std::string& strWrappedHex);

  // What a kernel above the harness does with what arrives; each runs on
  // the transport's thread with the lock held, after the harness recorded it.
  std::function<void(uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer)> fnReceive;
  std::function<void(const TP2PDetEvent& event)> fnLinkEvent;
  std::function<void(int32_t nKind, int nChannel, const TP2PAddressInfo* pInfo)> fnChannelEvent;

  // The detector's events as the kernel gets them.
  struct TNatEvent {
    int32_t nKind = 0;
    std::string strText;
  };
  std::vector<TNatEvent> NatEvents();
  std::vector<std::pair<int32_t, int32_t>> HeartbeatEvents();

  // Where the Z-Stun server listens on the server's address.
  uint16_t zstunPort = CNatDetector::kDefaultServerPort;

  CTestLock lock;
  CP2PInterface itf;
  CSessionCrypto serverKey;

 private:
  static void OnEvent(void* pUser, const TP2PDetEvent* pEvent);
  static void OnReceive(void* pUser, uint8_t nKind, int nChannel, const uint8_t* pData, int nLength, bool bFromPeer,
                        int32_t nCodecId, uint16_t nSequence);
  static void OnChannelEvent(void* pUser, int32_t nKind, int nChannel, const TP2PAddressInfo* pInfo);
  static void OnNatResult(void* pUser, int32_t nKind, const char* pszText, int nLength);
  static void OnHeartbeat(void* pUser, int32_t nKind, int32_t nIntervalMs);

  std::mutex m_mutex;
  std::vector<TReceived> m_received;
  std::vector<TLinkEvent> m_events;
  std::vector<TNatEvent> m_natEvents;
  std::vector<std::pair<int32_t, int32_t>> m_heartbeatEvents;
  bool m_bHasKeyContext = false;
  std::string m_strUserName = "tester";
};

}  // namespace p2ptest
