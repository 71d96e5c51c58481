#include "operator/media_stub.h"

#include <algorithm>

#include "blob_keys.h"

namespace loopop {

using Zel::P2P::EMediaForm;

namespace {

// The header a form puts in front of the payload, as the stub receives it.
size_t HeaderBytes(EMediaForm eForm, bool bPeerLayout) {
  switch (eForm) {
    case EMediaForm::eGateway: return 4;
    case EMediaForm::eCodec: return bPeerLayout ? 4 : 3;
    case EMediaForm::eRtp: return 12;
    case EMediaForm::eShort: return 3;
  }
  return 0;
}

const char* FormName(EMediaForm eForm) {
  switch (eForm) {
    case EMediaForm::eGateway: return "gateway";
    case EMediaForm::eCodec: return "codec";
    case EMediaForm::eRtp: return "rtp";
    case EMediaForm::eShort: return "short";
  }
  return "?";
}

}  // namespace

CMediaStub::~CMediaStub() {
  m_boundStreams.clear();
  m_streams.clear();
  m_connections.clear();
}

bool CMediaStub::Open(uint16_t nTcpPort, std::string& strError) {
  sockaddr_in address = m_address;
  address.sin_port = htons(nTcpPort);
  return m_tcp.Open(
      address,
      [this](std::unique_ptr<CTcpConnection> pConnection) {
        CTcpConnection& connection = *pConnection;
        m_log.Add("media open " + connection.Name());
        m_connections[connection.Id()] = std::move(pConnection);
        connection.Start([this](CTcpConnection& from, const uint8_t* pData, uint32_t nLength) {
                           OnTcpFrame(from, pData, nLength);
                         },
                         [this](CTcpConnection& closed) {
                           const uint64_t nId = closed.Id();
                           auto it = m_boundStreams.find(nId);
                           if (it != m_boundStreams.end()) it->second->pTcp = nullptr;
                           m_boundStreams.erase(nId);
                           m_relayTokens.erase(nId);
                           m_loop.After(0, [this, nId] { m_connections.erase(nId); });
                         });
      },
      strError);
}

bool CMediaStub::AddStream(const std::string& strForm, const std::string& strTransport, int nClientChannel,
                           int nCodec, const std::string& strPublicKeyHex, std::string& strReply) {
  auto pStream = std::make_unique<TStream>();
  TStream& stream = *pStream;
  stream.nId = m_nNextStream++;
  stream.bTcp = strTransport == "tcp";
  // The client reads the echo as short, codec or RTP; the record that
  // frames it names the client's channel and codec.
  stream.reply.nChannelByte = uint32_t(nClientChannel) & 0x3F;
  stream.reply.nCodecCount = 1;
  stream.reply.anCodecs[0] = uint32_t(nCodec);
  if (strForm == "gateway") {
    stream.eSent = EMediaForm::eGateway;
    stream.reply.bShortForm = 1;
  } else if (strForm == "short") {
    stream.eSent = EMediaForm::eShort;
    stream.bPeerLayout = true;
    stream.reply.bShortForm = 1;
  } else if (strForm == "codec") {
    stream.eSent = EMediaForm::eCodec;
    stream.reply.bCodecForm = 1;
  } else if (strForm == "rtp") {
    stream.eSent = EMediaForm::eRtp;
    stream.reply.bRtp = 1;
  } else {
    strReply = "unknown form " + strForm;
    return false;
  }
  blobkeys::Bytes publicKey, wrapped;
  std::string strWhy;
  const blobkeys::Bytes key = blobkeys::NewSessionKey();
  if (!blobkeys::ParseHex(strPublicKeyHex, publicKey, strWhy) ||
      !blobkeys::WrapSessionKey(publicKey, key, wrapped, strWhy)) {
    strReply = strWhy;
    return false;
  }
  uint16_t nPort = 0;
  if (!OpenStream(stream, key, nPort, strReply)) return false;
  // The gateway form's channel word is the stream's number.
  strReply = std::to_string(nPort) + " " + std::to_string(stream.nId) + " " + blobkeys::ToHex(wrapped);
  m_log.Add("media stream " + std::to_string(stream.nId) + " " + strForm + " " + strTransport);
  m_streams[stream.nId] = std::move(pStream);
  return true;
}

bool CMediaStub::OpenStream(TStream& stream, const blobkeys::Bytes& key, uint16_t& nPort, std::string& strError) {
  stream.pCipher = std::make_unique<CSessionCipher>(key);
  nPort = 0;
  if (stream.bTcp) return true;
  stream.pUdp = std::make_unique<CUdpEndpoint>(m_loop, m_nSeed + uint64_t(stream.nId));
  sockaddr_in address = m_address;
  address.sin_port = 0;
  TStream* pRaw = &stream;
  if (!stream.pUdp->Open(address,
                         [this, pRaw](const sockaddr_in& from, std::vector<uint8_t>& datagram) {
                           OnMedia(*pRaw, datagram, &from);
                         },
                         strError))
    return false;
  nPort = stream.pUdp->Port();
  return true;
}

bool CMediaStub::AddPstnStream(const blobkeys::Bytes& key, int nClientChannel, int nCodec, TPstnStream& opened,
                               std::string& strError) {
  auto pStream = std::make_unique<TStream>();
  TStream& stream = *pStream;
  stream.nId = m_nNextStream++;
  stream.eSent = EMediaForm::eGateway;
  stream.reply.nChannelByte = uint32_t(nClientChannel) & 0x3F;
  stream.reply.nCodecCount = 1;
  stream.reply.anCodecs[0] = uint32_t(nCodec);
  stream.reply.bShortForm = 1;
  if (!OpenStream(stream, key, opened.nPort, strError)) return false;
  opened.nStream = stream.nId;
  opened.nAddress = m_address.sin_addr.s_addr;
  m_log.Add("media stream " + std::to_string(stream.nId) + " pstn udp");
  m_streams[stream.nId] = std::move(pStream);
  return true;
}

bool CMediaStub::CloseStream(int nStream) {
  auto it = m_streams.find(nStream);
  if (it == m_streams.end()) return false;
  // The endpoint may be inside its own callback: it goes once the loop is free.
  std::shared_ptr<TStream> pStream(std::move(it->second));
  m_streams.erase(it);
  m_loop.After(0, [pStream] {});
  m_log.Add("media stream " + std::to_string(nStream) + " closed");
  return true;
}

void CMediaStub::OnMedia(TStream& stream, std::vector<uint8_t>& datagram, const sockaddr_in* pFrom) {
  Zel::P2P::TMediaFrame frame;
  const bool bRead =
      stream.bPeerLayout
          ? Zel::P2P::ReadMediaDatagram(datagram.data(), uint32_t(datagram.size()), stream.eSent, stream.pCipher.get(),
                                        frame)
          : Zel::P2P::ReadGatewayMediaDatagram(datagram.data(), uint32_t(datagram.size()), stream.eSent,
                                               stream.pCipher.get(), frame);
  if (!bRead) {
    m_log.Add("media " + std::to_string(stream.nId) + " unreadable datagram of " + std::to_string(datagram.size()) +
              " bytes");
    return;
  }
  // The header as it reads once deciphered, for the tests' golden headers.
  const size_t nHeader = std::min(HeaderBytes(stream.eSent, stream.bPeerLayout), datagram.size());
  m_log.Add("media " + std::to_string(stream.nId) + " in " + FormName(stream.eSent) +
            " seq=" + std::to_string(frame.nSequence) + " len=" + std::to_string(frame.nPayload) + " head=" +
            blobkeys::ToHex(blobkeys::Bytes(datagram.begin(), datagram.begin() + long(nHeader))));
  // A bare header says the client waits for the gateway's media: a frame of
  // silence answers it.
  constexpr uint32_t kSilenceBytes = 20;
  const uint32_t nPayload = frame.nPayload > 0 ? frame.nPayload : kSilenceBytes;
  std::vector<uint8_t> buffer(Zel::P2P::kLeadBytes + nPayload, 0);
  std::copy(frame.pPayload, frame.pPayload + frame.nPayload, buffer.begin() + Zel::P2P::kLeadBytes);
  Zel::P2P::TMediaSender sender;
  sender.pRecord = &stream.reply;
  sender.bPeerToPeer = true;
  const int32_t nStart = Zel::P2P::BuildMediaDatagram(buffer.data(), uint32_t(buffer.size()), frame.nSequence,
                                                      stream.sequence.Extend(frame.nSequence), sender,
                                                      stream.pCipher.get());
  if (nStart < 0) return;
  if (stream.pUdp && pFrom != nullptr) {
    stream.pUdp->SendTo(*pFrom, buffer.data() + nStart, buffer.size() - size_t(nStart));
  } else if (stream.pTcp != nullptr) {
    stream.pTcp->Send(buffer.data() + nStart, buffer.size() - size_t(nStart));
  }
}

void CMediaStub::OnTcpFrame(CTcpConnection& connection, const uint8_t* pData, uint32_t nLength) {
  auto bound = m_boundStreams.find(connection.Id());
  if (bound == m_boundStreams.end() && m_relayTokens.count(connection.Id()) == 0) {
    // A new connection takes the oldest TCP stream still waiting; with none
    // waiting it is a relayed channel.
    for (auto& item : m_streams) {
      TStream& stream = *item.second;
      if (stream.bTcp && stream.pTcp == nullptr) {
        stream.pTcp = &connection;
        bound = m_boundStreams.emplace(connection.Id(), &stream).first;
        m_log.Add("media stream " + std::to_string(stream.nId) + " on " + connection.Name());
        break;
      }
    }
  }
  if (bound != m_boundStreams.end()) {
    std::vector<uint8_t> datagram(pData, pData + nLength);
    OnMedia(*bound->second, datagram, nullptr);
    return;
  }
  OnRelayFrame(connection, pData, nLength);
}

void CMediaStub::OnRelayFrame(CTcpConnection& connection, const uint8_t* pData, uint32_t nLength) {
  if (nLength < 2) return;
  const uint16_t nToken = uint16_t(pData[0] << 8 | pData[1]);
  auto known = m_relayTokens.find(connection.Id());
  if (known == m_relayTokens.end()) {
    m_relayTokens[connection.Id()] = nToken;
    m_log.Add("relay token " + std::to_string(nToken) + " on " + connection.Name());
  } else if (known->second != nToken) {
    m_log.Add("relay frame with another token dropped on " + connection.Name());
    return;
  }
  // To the other connection with the token, or back when there is none.
  CTcpConnection* pTarget = &connection;
  for (const auto& item : m_relayTokens) {
    if (item.first != connection.Id() && item.second == nToken) {
      auto it = m_connections.find(item.first);
      if (it != m_connections.end() && it->second->IsOpen()) pTarget = it->second.get();
      break;
    }
  }
  m_log.Add("relay " + std::to_string(nLength - 2) + " bytes kind=" + std::to_string(nLength > 2 ? pData[2] & 0xC0 : 0));
  pTarget->Send(pData + 2, nLength - 2);
}

uint64_t CMediaStub::Pump(uint64_t nNowMs) {
  uint64_t nWait = 1000;
  for (auto& item : m_streams)
    if (item.second->pUdp) nWait = std::min(nWait, item.second->pUdp->Pump(nNowMs));
  return nWait;
}

}  // namespace loopop
