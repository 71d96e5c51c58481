#include "p2p/tests/kernel_harness.h"

#include <cstring>

namespace p2ptest {

namespace {

std::string Hex(const uint8_t* p, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string str;
  for (size_t i = 0; i < n; ++i) {
    str += kDigits[p[i] >> 4];
    str += kDigits[p[i] & 15];
  }
  return str;
}

}  // namespace

CKernelHarness::CKernelHarness() {
  m_bHasKeyContext = serverKey.AcquireContext(kContainer, CSessionCrypto::kProviderType);
}

CKernelHarness::~CKernelHarness() { itf.Shutdown(); }

bool CKernelHarness::Init(int32_t nMethod, const char* pszDomain) {
  return itf.Init(&lock, pszDomain, OnEvent, OnReceive, OnChannelEvent, OnNatResult, OnHeartbeat, this, nMethod,
                  nullptr, false);
}

bool CKernelHarness::Connect(const sockaddr_in& server, const char* pszUserName) {
  CP2PLockScope scope(&lock);
  m_strUserName = pszUserName;
  // NAT detection asks the operator's Z-Stun server beside the server link.
  sockaddr_in zstun = server;
  zstun.sin_port = htons(zstunPort);
  itf.Connection().SetZStunServer(zstun);
  return itf.Connect(server, pszUserName, nullptr, nullptr);
}

void CKernelHarness::OnChannelEvent(void* pUser, int32_t nKind, int nChannel, const TP2PAddressInfo* pInfo) {
  auto* pSelf = static_cast<CKernelHarness*>(pUser);
  if (pSelf->fnChannelEvent) pSelf->fnChannelEvent(nKind, nChannel, pInfo);
}

void CKernelHarness::OnNatResult(void* pUser, int32_t nKind, const char* pszText, int nLength) {
  auto* pSelf = static_cast<CKernelHarness*>(pUser);
  std::lock_guard<std::mutex> guard(pSelf->m_mutex);
  pSelf->m_natEvents.push_back({nKind, std::string(pszText, size_t(nLength))});
}

void CKernelHarness::OnHeartbeat(void* pUser, int32_t nKind, int32_t nIntervalMs) {
  auto* pSelf = static_cast<CKernelHarness*>(pUser);
  std::lock_guard<std::mutex> guard(pSelf->m_mutex);
  pSelf->m_heartbeatEvents.emplace_back(nKind, nIntervalMs);
}

std::vector<CKernelHarness::TNatEvent> CKernelHarness::NatEvents() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_natEvents;
}

std::vector<std::pair<int32_t, int32_t>> CKernelHarness::HeartbeatEvents() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_heartbeatEvents;
}

void CKernelHarness::OnEvent(void* pUser, const TP2PDetEvent* pEvent) {
  auto* pSelf = static_cast<CKernelHarness*>(pUser);
  TLinkEvent event;
  event.nKind = pEvent->nKind;
  event.nCategory = pEvent->nCategory;
  event.nChannel = pEvent->nChannel;
  event.nReason = pEvent->nReason;
  if (pEvent->pszText != nullptr) event.strText = pEvent->pszText;
  {
    std::lock_guard<std::mutex> guard(pSelf->m_mutex);
    pSelf->m_events.push_back(event);
  }
  if (pSelf->fnLinkEvent) pSelf->fnLinkEvent(*pEvent);
}

void CKernelHarness::OnReceive(void* pUser, uint8_t nKind, int nChannel, const uint8_t* pData, int nLength,
                               bool bFromPeer, int32_t nCodecId, uint16_t nSequence) {
  auto* pSelf = static_cast<CKernelHarness*>(pUser);
  TReceived received;
  received.nKind = nKind;
  received.nChannel = nChannel;
  received.strBytes.assign(reinterpret_cast<const char*>(pData), size_t(nLength));
  received.bFromPeer = bFromPeer;
  received.nCodecId = nCodecId;
  received.nSequence = nSequence;
  {
    std::lock_guard<std::mutex> guard(pSelf->m_mutex);
    pSelf->m_received.push_back(received);
  }
  if (pSelf->fnReceive) pSelf->fnReceive(nKind, nChannel, pData, nLength, bFromPeer);
}

std::vector<TReceived> CKernelHarness::Received() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_received;
}

std::vector<TLinkEvent> CKernelHarness::Events() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_events;
}

bool CKernelHarness::SendOnChannel(int nChannel, CVoipSignalingMessageV2& message, bool bEncrypt, int32_t nRoute) {
  if (!message.Encode(eContextNone, m_strUserName.c_str(), kLeadBytesForTests, bEncrypt)) return false;
  std::vector<uint8_t> buffer(message.GetBuffer(), message.GetBuffer() + message.GetEncodedLength());
  CP2PLockScope scope(&lock);
  return itf.SendSignalingMessage(buffer.data(), int(buffer.size()), bEncrypt, nRoute, nChannel);
}

bool CKernelHarness::SendToServer(CVoipSignalingMessageV2& message, bool bEncrypt) {
  return SendOnChannel(CP2PInterface::kServerChannel, message, bEncrypt, CP2PInterface::eRouteServer);
}

size_t CKernelHarness::CountMessages(int nChannel, int32_t nType) {
  size_t nCount = 0;
  for (const TReceived& received : Received()) {
    if (received.nKind != 0x00 || received.nChannel != nChannel) continue;
    CVoipSignalingMessageV2 message;
    if (message.Decode(eContextReceived, reinterpret_cast<const uint8_t*>(received.strBytes.data()),
                       uint32_t(received.strBytes.size()), true) &&
        message.m_ieHeaderV2.nMessageType == nType)
      ++nCount;
  }
  return nCount;
}

bool CKernelHarness::WaitForMessage(int nChannel, int32_t nType, CVoipSignalingMessageV2* pMessage, size_t& nFrom,
                                    uint32_t nDeadlineMs) {
  return WaitUntil(
      [&] {
        const std::vector<TReceived> received = Received();
        for (; nFrom < received.size(); ++nFrom) {
          const TReceived& item = received[nFrom];
          if (item.nKind != 0x00 || item.nChannel != nChannel) continue;
          CVoipSignalingMessageV2 message;
          if (!message.Decode(eContextReceived, reinterpret_cast<const uint8_t*>(item.strBytes.data()),
                              uint32_t(item.strBytes.size()), true) ||
              message.m_ieHeaderV2.nMessageType != nType)
            continue;
          if (pMessage != nullptr) *pMessage = message;
          ++nFrom;
          return true;
        }
        return false;
      },
      nDeadlineMs);
}

bool CKernelHarness::WaitForEvent(const std::function<bool(const TLinkEvent&)>& fnMatch, uint32_t nDeadlineMs) {
  return WaitUntil(
      [&] {
        for (const TLinkEvent& event : Events())
          if (fnMatch(event)) return true;
        return false;
      },
      nDeadlineMs);
}

bool CKernelHarness::KeyExchange(std::string& strWhy) {
  if (!m_bHasKeyContext) {
    strWhy = "no key container";
    return false;
  }
  CVoipSignalingMessageV2 connect;
  connect.m_ieHeaderV2.nMessageType = MT_CONNECT;
  connect.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
  DWORD dwLength = 0;
  if (!serverKey.GetPublicKeyBlob(connect.m_ieCryptoKeyV1.abKey, sizeof(connect.m_ieCryptoKeyV1.abKey), &dwLength)) {
    strWhy = "no public key";
    return false;
  }
  connect.m_ieCryptoKeyV1.nLength = dwLength;
  connect.SetPresent(CVoipSignalingMessageV2::eTickCountV1);
  connect.m_ieTickCountV1.nValue = GetTickCount();
  size_t nFrom = Received().size();
  if (!SendToServer(connect, false)) {
    strWhy = "MT_CONNECT not sent";
    return false;
  }
  CVoipSignalingMessageV2 answer;
  if (!WaitForMessage(CP2PInterface::kServerChannel, MT_CONNECT, &answer, nFrom)) {
    strWhy = "no answer to MT_CONNECT";
    return false;
  }
  if (answer.m_ieResultV1.nCode != 1) {
    strWhy = "MT_CONNECT refused: " + std::string(answer.m_ieResultV1.strText.GetString());
    return false;
  }
  const DWORD dwWrapped = answer.m_ieCryptoKeyV1.nLength;
  if (!serverKey.ImportSessionKey(answer.m_ieCryptoKeyV1.abKey, &dwWrapped)) {
    strWhy = "the session key does not import";
    return false;
  }
  CP2PLockScope scope(&lock);
  itf.SetServerCrypto(&serverKey);
  return true;
}

bool CKernelHarness::Logon(std::string& strWhy) {
  CVoipSignalingMessageV2 logon;
  logon.m_ieHeaderV2.nMessageType = MT_LOGON;
  logon.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  logon.m_iePasswordV1.strText = "test";
  size_t nFrom = Received().size();
  if (!SendToServer(logon, true)) {
    strWhy = "MT_LOGON not sent";
    return false;
  }
  CVoipSignalingMessageV2 answer;
  if (!WaitForMessage(CP2PInterface::kServerChannel, MT_LOGON_REPLY, &answer, nFrom)) {
    strWhy = "no answer to MT_LOGON";
    return false;
  }
  if (answer.m_ieResultV1.nCode != 1) {
    strWhy = "MT_LOGON refused: " + std::to_string(answer.m_ieResultV1.nCode);
    return false;
  }
  return true;
}

bool CKernelHarness::NewChannelKey(std::unique_ptr<CSessionCrypto>& pKey, std::string& strPublicHex) {
  pKey = std::make_unique<CSessionCrypto>();
  if (!pKey->AcquireContext(kContainer, CSessionCrypto::kProviderType)) return false;
  BYTE abBlob[256];
  DWORD dwLength = 0;
  if (!pKey->GetPublicKeyBlob(abBlob, sizeof(abBlob), &dwLength)) return false;
  strPublicHex = Hex(abBlob, dwLength);
  return true;
}

bool CKernelHarness::ImportWrappedKey(CSessionCrypto& key, const std::string& strWrappedHex) {
  std::vector<BYTE> blob;
  for (size_t i = 0; i + 1 < strWrappedHex.size(); i += 2)
    blob.push_back(BYTE(std::stoul(strWrappedHex.substr(i, 2), nullptr, 16)));
  const DWORD dwLength = DWORD(blob.size());
  if (!key.ImportSessionKey(blob.data(), &dwLength)) return false;
  key.ResetStreams();
  return true;
}

}  // namespace p2ptest
