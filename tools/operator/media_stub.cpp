#include "operator/media_stub.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "blob_keys.h"
#include "operator/media_packet.h"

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
  stream.reply.nChannelByte = uint32_t(nClientChannel) & 0x3F;
  stream.reply.nCodecCount = 1;
  stream.reply.anCodecs[0] = uint32_t(nCodec);
  // The client sends what the call's answer announces, and reads the same.
  if (m_bNextRtp) {
    stream.eSent = EMediaForm::eRtp;
    stream.reply.bRtp = 1;
  } else {
    stream.eSent = EMediaForm::eGateway;
    stream.reply.bShortForm = 1;
  }
  stream.pVoice = std::make_unique<CGatewayVoice>(nCodec);
  if (!m_nextTones.empty()) {
    // Three of them and a voice stay below full scale in a conference's mix.
    constexpr double kToneAmplitude = 6000;
    stream.pVoice->SetTone(m_nextTones.front(), kToneAmplitude);
    if (m_nextTones.size() > 1) m_nextTones.erase(m_nextTones.begin());
  }
  stream.nPlaySequence = m_nNextPlaySequence;
  if (!OpenStream(stream, key, opened.nPort, strError)) return false;
  opened.nStream = stream.nId;
  opened.nAddress = m_address.sin_addr.s_addr;
  opened.bRtp = m_bNextRtp;
  m_log.Add("media stream " + std::to_string(stream.nId) + " pstn udp " + (m_bNextRtp ? "rtp" : "own") + " codec " +
            std::to_string(nCodec) + " tone " + std::to_string(int(stream.pVoice->ToneHz())));
  m_streams[stream.nId] = std::move(pStream);
  return true;
}

bool CMediaStub::CloseStream(int nStream) {
  auto it = m_streams.find(nStream);
  if (it == m_streams.end()) return false;
  // The endpoint may be inside its own callback: it goes once the loop is free.
  if (it->second->nPlayTimer != 0) m_loop.Cancel(it->second->nPlayTimer);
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
  if (stream.pVoice) {
    if (pFrom != nullptr) {
      stream.client = *pFrom;
      stream.bClientKnown = true;
    }
    stream.pVoice->Hear(stream.heard.Extend(frame.nSequence), frame.pPayload, frame.nPayload);
    if (stream.pVoice->ToneHz() > 0) {
      // The far end speaks for itself: its media starts with the client's first.
      if (stream.nPlayDueMs == 0) StartPlaying(stream);
      return;
    }
  }
  // A bare header says the client waits for the gateway's media: a frame of
  // silence answers it.
  constexpr uint32_t kSilenceBytes = 20;
  static const uint8_t kSilence[kSilenceBytes] = {};
  if (frame.nPayload > 0)
    SendFrame(stream, frame.pPayload, frame.nPayload, frame.nSequence, stream.sequence.Extend(frame.nSequence), pFrom);
  else
    SendFrame(stream, kSilence, kSilenceBytes, frame.nSequence, stream.sequence.Extend(frame.nSequence), pFrom);
}

void CMediaStub::SendFrame(TStream& stream, const uint8_t* pPayload, uint32_t nPayload, uint16_t nSequence,
                           uint64_t nExtended, const sockaddr_in* pTo) {
  Zel::P2P::TMediaSender sender;
  sender.pRecord = &stream.reply;
  // A gateway's RTP is plain RTP; the other forms are read as a peer's.
  sender.bPeerToPeer = !(stream.pVoice && stream.reply.bRtp);
  const std::vector<uint8_t> packet =
      MediaPacket(sender, pPayload, nPayload, nSequence, nExtended, stream.pCipher.get());
  if (packet.empty()) return;
  if (stream.pUdp && pTo != nullptr) {
    stream.pUdp->SendTo(*pTo, packet.data(), packet.size());
  } else if (stream.pTcp != nullptr) {
    stream.pTcp->Send(packet.data(), packet.size());
  }
}

void CMediaStub::StartPlaying(TStream& stream) {
  stream.nPlayDueMs = NowMs();
  m_log.Add("media stream " + std::to_string(stream.nId) + " plays " + std::to_string(int(stream.pVoice->ToneHz())) +
            " Hz from seq=" + std::to_string(stream.nPlaySequence));
  PlayFrame(stream.nId);
}

void CMediaStub::PlayFrame(int nStream) {
  auto it = m_streams.find(nStream);
  if (it == m_streams.end()) return;
  TStream& stream = *it->second;
  stream.nPlayTimer = 0;
  std::vector<uint8_t> encoded;
  if (!stream.bClientKnown || !stream.pVoice->NextFrame(encoded)) {
    stream.nPlayDueMs = 0;  // back to the echo
    return;
  }
  // The RTP stream position counts from the first played frame, whatever
  // number the sequence starts at, as the client's keystream starts at 0.
  const uint16_t nSequence = stream.nPlaySequence++;
  const uint64_t nExtended = stream.played.Extend(nSequence);
  if (stream.nPlayed == 0) stream.nPlayFirst = nExtended;
  ++stream.nPlayed;
  if (nSequence == 0xFFFF) m_log.Add("media stream " + std::to_string(nStream) + " sequence wraps");
  SendFrame(stream, encoded.data(), uint32_t(encoded.size()), nSequence, nExtended - stream.nPlayFirst, &stream.client);
  // On the clock, not on the timer's lateness; a loop that fell far
  // behind starts the rhythm again.
  constexpr uint64_t kFrameMs = 20;
  const uint64_t nNow = NowMs();
  stream.nPlayDueMs += kFrameMs;
  if (stream.nPlayDueMs + 5 * kFrameMs < nNow) stream.nPlayDueMs = nNow;
  stream.nPlayTimer =
      m_loop.After(stream.nPlayDueMs > nNow ? stream.nPlayDueMs - nNow : 0, [this, nStream] { PlayFrame(nStream); });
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

CMediaStub::TStream* CMediaStub::FindGatewayStream(std::istream& args, std::string& strError) {
  int nStream = -1;
  args >> nStream;
  auto it = m_streams.find(nStream);
  if (it == m_streams.end() || !it->second->pVoice) {
    strError = "error no gateway stream " + std::to_string(nStream);
    return nullptr;
  }
  return it->second.get();
}

bool CMediaStub::Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply) {
  if (strVerb != "stream") return false;
  std::string strWhat;
  args >> strWhat;
  std::string strError;
  if (strWhat == "form") {
    std::string strForm;
    args >> strForm;
    if (strForm != "own" && strForm != "rtp") {
      reply.push_back("error unknown form " + strForm);
      return true;
    }
    m_bNextRtp = strForm == "rtp";
    reply.push_back("ok");
    return true;
  }
  if (strWhat == "sequence") {
    std::string strNext;
    unsigned nFirst = 0;
    if (!(args >> strNext >> nFirst) || strNext != "next" || nFirst > 0xFFFF) {
      reply.push_back("error bad sequence number");
      return true;
    }
    m_nNextPlaySequence = uint16_t(nFirst);
    reply.push_back("ok");
    return true;
  }
  if (strWhat == "tone") {
    std::string strWhich;
    args >> strWhich;
    if (strWhich == "next") {
      m_nextTones.clear();
      double fHz = 0;
      while (args >> fHz) m_nextTones.push_back(fHz);
      reply.push_back("ok");
      return true;
    }
    std::istringstream id(strWhich);
    TStream* pStream = FindGatewayStream(id, strError);
    double fHz = 0, fAmplitude = 8000;
    if (pStream == nullptr || !(args >> fHz)) {
      reply.push_back(pStream == nullptr ? strError : "error stream tone <id> <hz> [amplitude]");
      return true;
    }
    args >> fAmplitude;
    pStream->pVoice->SetTone(fHz, fAmplitude);
    m_log.Add("media stream " + std::to_string(pStream->nId) + " tone " + std::to_string(int(fHz)));
    if (fHz > 0 && pStream->nPlayDueMs == 0 && pStream->bClientKnown) StartPlaying(*pStream);
    reply.push_back("ok");
    return true;
  }
  if (strWhat == "faults") {
    TStream* pStream = FindGatewayStream(args, strError);
    std::string strDirection, strSpec;
    args >> strDirection;
    std::getline(args, strSpec);
    Zel::LinkSim::TLinkFaults faults;
    if (pStream == nullptr || !pStream->pUdp || (strDirection != "in" && strDirection != "out") ||
        !Zel::LinkSim::ParseFaults(strSpec, faults)) {
      reply.push_back(pStream == nullptr ? strError : "error bad faults");
      return true;
    }
    pStream->pUdp->SetFaults(strDirection == "in", faults);
    m_log.Add("media stream " + std::to_string(pStream->nId) + " faults " + strDirection + " " +
              Zel::LinkSim::FaultsText(faults));
    reply.push_back("ok");
    return true;
  }
  if (strWhat == "heard") {
    TStream* pStream = FindGatewayStream(args, strError);
    double fHz = 0;
    int nMs = 1000;
    if (pStream == nullptr || !(args >> fHz)) {
      reply.push_back(pStream == nullptr ? strError : "error stream heard <id> <hz> [ms]");
      return true;
    }
    args >> nMs;
    const CGatewayVoice::THeard heard = pStream->pVoice->Measure(nMs, fHz);
    char szLine[160];
    std::snprintf(szLine, sizeof szLine, "ok frames=%d hz=%.0f rms=%.0f share=%.3f sent=%llu wraps=%llu",
                  heard.nFrames, heard.fDominantHz, heard.fRms, heard.fShare, (unsigned long long)pStream->nPlayed,
                  (unsigned long long)(pStream->nPlayed == 0 ? 0 : (pStream->nPlayFirst + pStream->nPlayed - 1) >> 16));
    reply.push_back(szLine);
    return true;
  }
  if (strWhat == "list") {
    std::string strLine = "ok";
    for (const auto& item : m_streams)
      if (item.second->pVoice) strLine += " " + std::to_string(item.first);
    reply.push_back(strLine);
    return true;
  }
  reply.push_back("error unknown stream command " + strWhat);
  return true;
}

uint64_t CMediaStub::Pump(uint64_t nNowMs) {
  uint64_t nWait = 1000;
  for (auto& item : m_streams)
    if (item.second->pUdp) nWait = std::min(nWait, item.second->pUdp->Pump(nNowMs));
  return nWait;
}

}  // namespace loopop
