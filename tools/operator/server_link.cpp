#include "operator/server_link.h"

#include <random>

#include "operator/session_cipher.h"
#include "signalling/ie_table.h"

namespace loopop {

namespace {

constexpr uint32_t kSarTickMs = 1000;

uint64_t ConnectionOf(const sockaddr_in& address) {
  return uint64_t(ntohl(address.sin_addr.s_addr)) << 16 | ntohs(address.sin_port);
}

// The SAR layer's log and trace lines go into the message log.
CMessageLog* g_pSarLog = nullptr;
void OnSarLogLine(CZelBase*, const char*, int, int, ESeverity, const char* pszText) {
  if (g_pSarLog != nullptr && pszText != nullptr) g_pSarLog->Add(pszText);
}
void OnSarTraceLine(CZelBase*, const char*, int, int, const char* pszText) {
  if (g_pSarLog != nullptr && pszText != nullptr) g_pSarLog->Add(pszText);
}

}  // namespace

CServerLink::CServerLink(CEventLoop& loop, CMessageLog& log, uint64_t nSeed)
    : m_loop(loop), m_log(log), m_udp(loop, nSeed), m_tcp(loop), m_door(loop), m_nSeed(nSeed) {
  g_pSarLog = &m_log;
  SetLogCallbacks(OnSarLogLine, OnSarTraceLine);
  m_pSarLog = std::make_unique<CZelBase>("sar");
  m_sar.Init(m_pSarLog.get(), this, OnSarSend, OnSarClose, OnSarDeliver, 534, 4000, 4, 100, 0);
}

CServerLink::~CServerLink() {
  m_sar.RemoveAll();
  m_tcpSessions.clear();
  m_tcpConnections.clear();
}

bool CServerLink::Open(const sockaddr_in& udpAddress, const sockaddr_in& tcpAddress, bool bTcp,
                       std::string& strError) {
  const bool bUdp = m_udp.Open(udpAddress,
                               [this](const sockaddr_in& from, std::vector<uint8_t>& datagram) {
                                 TClientSession& session = UdpSession(from);
                                 m_sar.OnPacket(session.nSarConnection, 0, datagram.data(), uint32_t(datagram.size()));
                               },
                               strError);
  if (!bUdp) return false;
  if (bTcp && !m_tcp.Open(tcpAddress,
                          [this](std::unique_ptr<CTcpConnection> pConnection) {
                            OnTcpAccepted(std::move(pConnection), false);
                          },
                          strError))
    return false;
  sockaddr_in door = tcpAddress;
  door.sin_port = 0;
  if (!m_door.Open(door,
                   [this](std::unique_ptr<CTcpConnection> pConnection) {
                     OnTcpAccepted(std::move(pConnection), true);
                   },
                   strError))
    return false;
  ScheduleSarTick();
  return true;
}

void CServerLink::OnTcpAccepted(std::unique_ptr<CTcpConnection> pConnection, bool bThroughProxy) {
  CTcpConnection& connection = *pConnection;
  TClientSession& session = m_tcpSessions[connection.Id()];
  session.strName = connection.Name();
  session.bTcp = true;
  session.pTcp = &connection;
  session.nClientId = m_nNextClientId++;
  m_log.Add("open " + session.strName + (bThroughProxy ? " through a proxy" : ""));
  m_tcpConnections[connection.Id()] = std::move(pConnection);
  if (bThroughProxy)
    connection.ExpectConnectRequest([this](const std::string& strLine) { m_log.Add("proxy asks: " + strLine); });
  connection.Start(
      [this](CTcpConnection& from, const uint8_t* pData, uint32_t nLength) {
        OnMessageBytes(m_tcpSessions[from.Id()], pData, nLength);
      },
      [this](CTcpConnection& closed) {
        const uint64_t nId = closed.Id();
        m_log.Add("closed " + closed.Name());
        m_tcpSessions.erase(nId);
        // Destroyed once the loop is out of its callback.
        m_loop.After(0, [this, nId] { m_tcpConnections.erase(nId); });
      });
}

void CServerLink::ScheduleSarTick() {
  m_loop.After(kSarTickMs, [this] {
    m_sar.OnTimer();
    ScheduleSarTick();
  });
}

void CServerLink::TraceSar(bool bOn) { m_pSarLog->EnableTrace(bOn); }

void CServerLink::AddHandler(std::unique_ptr<IMessageHandler> pHandler) {
  for (int32_t nType : pHandler->Types()) m_routes[nType] = pHandler.get();
  m_handlers.push_back(std::move(pHandler));
}

TClientSession& CServerLink::UdpSession(const sockaddr_in& from) {
  const uint64_t nConnection = ConnectionOf(from);
  TClientSession& session = m_udpSessions[nConnection];
  if (session.strName.empty()) {
    session.strName = "udp " + EndpointText(from);
    session.udpPeer = from;
    session.nSarConnection = nConnection;
    session.nClientId = m_nNextClientId++;
    m_log.Add("open " + session.strName);
  }
  return session;
}

std::vector<TClientSession*> CServerLink::KeyedSessions() {
  std::vector<TClientSession*> sessions;
  for (auto& item : m_udpSessions)
    if (!item.second.sessionKey.empty()) sessions.push_back(&item.second);
  for (auto& item : m_tcpSessions)
    if (!item.second.sessionKey.empty()) sessions.push_back(&item.second);
  return sessions;
}

std::string CServerLink::DescribeMessage(const CVoipSignalingMessageV2& message) {
  std::string strText = "type=" + std::to_string(message.m_ieHeaderV2.nMessageType) + " ies=";
  const Zel::Ng::Signalling::TIeEntry* pEntries = Zel::Ng::Signalling::IeEntries();
  bool bFirst = true;
  for (uint32_t i = 0, n = Zel::Ng::Signalling::IeEntryCount(); i < n; ++i) {
    const auto eType = CVoipSignalingMessageV2::EIeType(pEntries[i].nType);
    if (!message.IsPresent(eType) && !message.IsListPresent(eType)) continue;
    if (!bFirst) strText += ',';
    strText += pEntries[i].pszName;
    bFirst = false;
  }
  return strText;
}

void CServerLink::OnMessageBytes(TClientSession& session, const uint8_t* pData, uint32_t nLength) {
  if (nLength == 0) {
    m_log.Add("in " + session.strName + " empty");
    return;
  }
  std::vector<uint8_t> bytes(pData, pData + nLength);
  const bool bEnciphered = CVoipSignalingMessageV2::IsEncrypted(bytes[0]);
  if (bEnciphered) {
    if (session.sessionKey.empty()) {
      m_log.Add("in " + session.strName + " enciphered before the key exchange: dropped");
      return;
    }
    CSessionCipher cipher(session.sessionKey);
    cipher.Decipher(bytes.data() + 1, uint32_t(bytes.size() - 1), true, 0);
  }
  CVoipSignalingMessageV2 message;
  if (!message.Decode(eContextNone, bytes.data(), uint32_t(bytes.size()), false)) {
    m_log.Add("in " + session.strName + " undecodable error=" + std::to_string(message.GetErrorCode()));
    return;
  }
  m_log.Add("in " + session.strName + " enc=" + (bEnciphered ? "1 " : "0 ") + DescribeMessage(message));
  auto it = m_routes.find(message.m_ieHeaderV2.nMessageType);
  if (it == m_routes.end()) {
    m_log.Add("unhandled type=" + std::to_string(message.m_ieHeaderV2.nMessageType));
    return;
  }
  it->second->OnMessage(*this, session, message);
}

bool CServerLink::Send(TClientSession& session, CVoipSignalingMessageV2& message, bool bEncrypt) {
  message.m_ieHeaderV2.nSessionId = session.nSessionId;
  const bool bEncipher = bEncrypt && !session.sessionKey.empty();
  if (!message.EncodeAt(eContextNone, 0, bEncipher)) {
    m_log.Add("out " + session.strName + " unencodable error=" + std::to_string(message.GetErrorCode()));
    return false;
  }
  std::vector<uint8_t> bytes(message.GetBuffer(), message.GetBuffer() + message.GetEncodedLength());
  m_log.Add("out " + session.strName + " enc=" + (bEncipher ? "1 " : "0 ") + DescribeMessage(message));
  if (bEncipher) {
    CSessionCipher cipher(session.sessionKey);
    cipher.Encipher(bytes.data() + 1, uint32_t(bytes.size() - 1), true, 0);
  }
  if (session.bTcp) return session.pTcp != nullptr && session.pTcp->Send(bytes.data(), bytes.size());
  const bool bRestart = session.bRestart;
  session.bRestart = false;
  return m_sar.Send(session.nSarConnection, bytes.data(), uint32_t(bytes.size()), bRestart);
}

void CServerLink::ForgetSarState() {
  m_sar.RemoveAll();
  m_log.Add("forgot the SAR state");
}

void CServerLink::DropTcp() {
  for (auto& item : m_tcpConnections) item.second->Close();
  m_tcpSessions.clear();
  m_loop.After(0, [this] { m_tcpConnections.clear(); });
  m_log.Add("dropped the TCP connections");
}

void CServerLink::SendJunk(int nCount) {
  std::mt19937_64 rng(m_nSeed++);
  for (int i = 0; i < nCount; ++i) {
    // Datagrams no SAR receiver takes: too short, 4 bytes, an acknowledgement
    // naming both kinds or neither, 5 bytes without ResetAck.
    static const size_t anLengths[] = {0, 1, 2, 3, 4, 5};
    std::vector<uint8_t> junk(anLengths[rng() % 6]);
    for (uint8_t& b : junk) b = uint8_t(rng());
    if (junk.size() == 3) junk[0] = uint8_t((junk[0] & ~0x0C) | (rng() % 2 ? 0x0C : 0));
    if (junk.size() == 5) junk[0] &= uint8_t(~0x20);
    for (auto& item : m_udpSessions) m_udp.SendTo(item.second.udpPeer, junk.data(), junk.size());
    // On TCP every frame is a whole message: random bytes of any length.
    std::vector<uint8_t> frame(rng() % 64);
    for (uint8_t& b : frame) b = uint8_t(rng());
    for (auto& item : m_tcpConnections) item.second->Send(frame.data(), frame.size());
  }
  m_log.Add("sent " + std::to_string(nCount) + " malformed datagrams to each client");
}

std::vector<TClientSession*> CServerLink::LoggedOnSessions() {
  std::vector<TClientSession*> sessions;
  for (TClientSession* pSession : KeyedSessions())
    if (!pSession->strUser.empty()) sessions.push_back(pSession);
  return sessions;
}

bool CServerLink::Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply) {
  for (auto& pHandler : m_handlers)
    if (pHandler->OnCommand(*this, strVerb, args, reply)) return true;
  return false;
}

void CServerLink::OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  auto* pSelf = static_cast<CServerLink*>(pUser);
  auto it = pSelf->m_udpSessions.find(nConnection);
  if (it != pSelf->m_udpSessions.end()) pSelf->m_udp.SendTo(it->second.udpPeer, pPacket, nLength);
}

void CServerLink::OnSarClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  auto* pSelf = static_cast<CServerLink*>(pUser);
  auto it = pSelf->m_udpSessions.find(nConnection);
  if (it != pSelf->m_udpSessions.end())
    pSelf->m_log.Add("sar closed " + it->second.strName + " " + CSarLayer::GetCloseReasonText(eReason));
}

void CServerLink::OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t, const uint8_t* pMessage,
                               uint32_t nLength, bool bFirst) {
  auto* pSelf = static_cast<CServerLink*>(pUser);
  auto it = pSelf->m_udpSessions.find(nConnection);
  if (it == pSelf->m_udpSessions.end()) return;
  it->second.bRestart = bFirst;
  pSelf->OnMessageBytes(it->second, pMessage, nLength);
}

}  // namespace loopop
