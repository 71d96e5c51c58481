#include "operator/echo_user.h"

#include <strings.h>

#include <algorithm>

#include "operator/media_packet.h"
#include "operator/message_checks.h"
#include "p2p/media_framing.h"

namespace loopop {

using E = CVoipSignalingMessageV2;

namespace {

// The echo endpoint's own channel in its records.
constexpr uint32_t kEchoChannel = 1;

}  // namespace

CEchoUser::CEchoUser(CEventLoop& loop, CMessageLog& log, const sockaddr_in& address, uint64_t nSeed)
    : m_loop(loop), m_log(log), m_address(address), m_nSeed(nSeed) {
  // The parameters of a client's channel layer: the first byte of every
  // packet is the channel byte.
  m_sar.Init(nullptr, this, OnSarSend, OnSarClose, OnSarDeliver, 534, 5000, 5, 200, 1);
}

CEchoUser::~CEchoUser() { m_sar.RemoveAll(); }

bool CEchoUser::IsEchoUser(const std::string& strUser) { return strcasecmp(strUser.c_str(), "ECHO123") == 0; }

void CEchoUser::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_CALL_SETUP:
      OnCallStart(link, session, message);
      break;
    case MT_CALL_RELEASE: {
      m_log.Add("echo end id " + std::to_string(nCallId) + " cause " +
                std::to_string(message.m_ieEndCauseV1.nCause));
      if (message.IsPresent(E::eResponseRequiredV1)) {
        CVoipSignalingMessageV2 done = CallMessage(MT_CALL_RELEASE_COMPLETE, nCallId);
        link.Send(session, done, true);
      }
      Close(KeyOf(session, nCallId));
      break;
    }
    case MT_CALL_RELEASE_COMPLETE:
      Close(KeyOf(session, nCallId));
      break;
    default:
      m_log.Add("echo message " + std::to_string(message.m_ieHeaderV2.nMessageType) + " id " +
                std::to_string(nCallId));
      break;
  }
}

void CEchoUser::OnCallStart(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const uint32_t nCallId = message.m_ieCallIdV1.nId;
  const auto& offer = message.m_ieMediaInfoV2;
  const uint32_t nCodec = offer.nCodecCount > 0 ? offer.anCodecs[0] : 0;
  const auto Refuse = [&](const std::string& strWhy) {
    m_log.Add("echo call id " + std::to_string(nCallId) + " refused: " + strWhy);
    CVoipSignalingMessageV2 reply = CallMessage(MT_CALL_REPLY, nCallId, 30);
    reply.m_ieEndCauseV1 = {25, CString(strWhy.c_str())};
    reply.SetPresent(E::eEndCauseV1);
    link.Send(session, reply, true);
  };
  if (!message.IsPresent(E::eMediaInfoV2) || !message.IsPresent(E::eCryptoKeyV1)) {
    Refuse("no media offer or no public key");
    return;
  }
  // The caller's public key wraps the call's session key, as the answering
  // client's key object does.
  const blobkeys::Bytes publicKey(message.m_ieCryptoKeyV1.abKey,
                                  message.m_ieCryptoKeyV1.abKey + message.m_ieCryptoKeyV1.nLength);
  const blobkeys::Bytes key = blobkeys::NewSessionKey();
  blobkeys::Bytes wrapped;
  std::string strWhy;
  if (!blobkeys::WrapSessionKey(publicKey, key, wrapped, strWhy) || wrapped.size() > sizeof(E::IECryptoKeyV1::abKey)) {
    Refuse("key: " + strWhy);
    return;
  }
  const uint64_t nKey = KeyOf(session, nCallId);
  Close(nKey);  // a repeated start replaces the call
  auto pCall = std::make_shared<TCall>();
  pCall->nKey = nKey;
  pCall->nCallId = nCallId;
  pCall->pCipher = std::make_unique<CSessionCipher>(key);
  pCall->reply.nChannelByte = offer.nChannelByte & Zel::P2P::kChannelMask;
  pCall->reply.nCodecCount = 1;
  pCall->reply.anCodecs[0] = nCodec;
  pCall->reply.bEncrypted = 1;
  pCall->reply.bShortForm = 1;
  pCall->pUdp = std::make_unique<CUdpEndpoint>(m_loop, m_nSeed++);
  sockaddr_in address = m_address;
  address.sin_port = 0;
  TCall* pRaw = pCall.get();
  if (!pCall->pUdp->Open(address,
                         [this, pRaw](const sockaddr_in& from, std::vector<uint8_t>& datagram) {
                           OnDatagram(*pRaw, from, datagram);
                         },
                         strWhy)) {
    Refuse("socket: " + strWhy);
    return;
  }
  // The caller ID the caller chose, when the offer carries one.
  const std::string strCli =
      message.IsPresent(E::eCallerIdV2) ? " cli " + std::string(message.m_ieCallerIdV2.strCallerId.GetString()) : "";
  m_log.Add("echo call " + session.strUser + " id " + std::to_string(nCallId) + " codec " + std::to_string(nCodec) +
            " port " + std::to_string(pCall->pUdp->Port()) + strCli);

  CVoipSignalingMessageV2 answer = CallMessage(MT_CALL_REPLY, nCallId, 1);
  auto& media = answer.m_ieMediaInfoV2;
  media.dwPrivateAddress = media.dwPublicAddress = m_address.sin_addr.s_addr;
  media.nPrivatePort = media.nPublicPort = pCall->pUdp->Port();
  media.nNatType = 1;     // a public address, no NAT
  media.nProbeMethod = 1;  // probed at the addresses given
  media.nChannelByte = kEchoChannel;
  media.nCodecCount = 1;
  media.anCodecs[0] = nCodec;
  media.bEncrypted = 1;
  media.bShortForm = 1;
  answer.SetPresent(E::eMediaInfoV2);
  std::copy(wrapped.begin(), wrapped.end(), answer.m_ieCryptoKeyV1.abKey);
  answer.m_ieCryptoKeyV1.nLength = uint32_t(wrapped.size());
  answer.SetPresent(E::eCryptoKeyV1);
  answer.m_ieUsernameV1.strText = "ECHO123";
  answer.SetPresent(E::eUsernameV1);
  m_calls[nKey] = std::move(pCall);
  link.Send(session, answer, true);
  for (int32_t nType : {MT_CALL_RINGING, MT_CALL_CONNECT}) {
    CVoipSignalingMessageV2 progress = CallMessage(nType, nCallId);
    link.Send(session, progress, true);
  }
}

void CEchoUser::OnDatagram(TCall& call, const sockaddr_in& from, std::vector<uint8_t>& datagram) {
  using namespace Zel::P2P;
  if (datagram.empty()) return;
  const uint8_t nKind = datagram[0] & kKindUnused;
  if (nKind == kKindControl) {
    // A probe is answered one state on, as the far end of a channel does.
    if (datagram.size() != 2 || datagram[1] >= eProbeAnswerToAnswer) return;
    uint8_t abReply[2];
    const uint32_t nLength =
        BuildControlDatagram(abReply, uint8_t(call.reply.nChannelByte), uint8_t(datagram[1] + 1), false, 0);
    call.pUdp->SendTo(from, abReply, nLength);
    return;
  }
  call.caller = from;
  if (nKind == kKindSignalling) {
    m_sar.OnPacket(call.nKey, 0, datagram.data(), uint32_t(datagram.size()));
    return;
  }
  if (nKind != kKindMedia) return;
  TMediaFrame frame;
  if (!ReadMediaDatagram(datagram.data(), uint32_t(datagram.size()), EMediaForm::eShort, call.pCipher.get(), frame)) {
    m_log.Add("echo unreadable datagram of " + std::to_string(datagram.size()) + " bytes");
    return;
  }
  TMediaSender sender;
  sender.pRecord = &call.reply;
  sender.bPeerToPeer = true;
  const std::vector<uint8_t> packet = MediaPacket(sender, frame.pPayload, frame.nPayload, frame.nSequence,
                                                  call.sequence.Extend(frame.nSequence), call.pCipher.get());
  if (packet.empty()) return;
  call.pUdp->SendTo(from, packet.data(), packet.size());
  if (call.nFrames++ == 0) m_log.Add("echo first frame len=" + std::to_string(frame.nPayload));
  // A hundred frames are at least a second of the caller's sound: tests
  // that need a call to have lasted a second wait for this line.
  if (call.nFrames == 100) m_log.Add("echo hundredth frame id " + std::to_string(call.nCallId));
}

void CEchoUser::OnChannelMessage(TCall& call, const uint8_t* pData, uint32_t nLength) {
  // The channel byte, then the message: its flags byte and its body.
  if (nLength < 2) return;
  std::vector<uint8_t> bytes(pData + 1, pData + nLength);
  if (CVoipSignalingMessageV2::IsEncrypted(bytes[0])) {
    CSessionCipher cipher(call.pCipher->Key());
    cipher.Decipher(bytes.data() + 1, uint32_t(bytes.size() - 1), true, 0);
  }
  CVoipSignalingMessageV2 message;
  if (!message.Decode(eContextNone, bytes.data(), uint32_t(bytes.size()), false)) {
    m_log.Add("echo undecodable message on the channel, error=" + std::to_string(message.GetErrorCode()));
    return;
  }
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  if (nType != MT_CALL_RELEASE) {
    m_log.Add("echo channel message " + std::to_string(nType) + " id " + std::to_string(call.nCallId));
    return;
  }
  m_log.Add("echo end id " + std::to_string(call.nCallId) + " cause " + std::to_string(message.m_ieEndCauseV1.nCause) +
            " on the channel");
  if (message.IsPresent(E::eResponseRequiredV1)) {
    CVoipSignalingMessageV2 done = CallMessage(MT_CALL_RELEASE_COMPLETE, call.nCallId);
    done.m_ieHeaderV2.bPeerToPeer = true;
    SendOnChannel(call, done);
  }
  // The confirmation may need a repeat: the endpoint stays a while.
  const uint64_t nKey = call.nKey;
  m_loop.After(2000, [this, nKey] { Close(nKey); });
}

void CEchoUser::SendOnChannel(TCall& call, CVoipSignalingMessageV2& message) {
  if (!message.EncodeAt(eContextNone, 0, true)) {
    m_log.Add("echo unencodable message, error=" + std::to_string(message.GetErrorCode()));
    return;
  }
  std::vector<uint8_t> bytes(1, uint8_t(call.reply.nChannelByte & Zel::P2P::kChannelMask));
  bytes.insert(bytes.end(), message.GetBuffer(), message.GetBuffer() + message.GetEncodedLength());
  CSessionCipher cipher(call.pCipher->Key());
  cipher.Encipher(bytes.data() + 2, uint32_t(bytes.size() - 2), true, 0);
  m_sar.Send(call.nKey, bytes.data(), uint32_t(bytes.size()), false);
}

void CEchoUser::OnSarSend(void* pUser, uint64_t nConnection, uint8_t* pPacket, uint32_t nLength) {
  auto* pSelf = static_cast<CEchoUser*>(pUser);
  auto it = pSelf->m_calls.find(nConnection);
  if (it == pSelf->m_calls.end() || nLength < 1) return;
  TCall& call = *it->second;
  pPacket[0] = uint8_t(call.reply.nChannelByte & Zel::P2P::kChannelMask);
  call.pUdp->SendTo(call.caller, pPacket, nLength);
}

void CEchoUser::OnSarClose(void* pUser, uint64_t nConnection, CSarLayer::ECloseReasons eReason) {
  static_cast<CEchoUser*>(pUser)->m_log.Add("echo channel " + std::to_string(nConnection) + " closed: " +
                                            CSarLayer::GetCloseReasonText(eReason));
}

void CEchoUser::OnSarDeliver(void* pUser, uint64_t nConnection, uint32_t, const uint8_t* pMessage, uint32_t nLength,
                             bool) {
  auto* pSelf = static_cast<CEchoUser*>(pUser);
  auto it = pSelf->m_calls.find(nConnection);
  if (it != pSelf->m_calls.end()) pSelf->OnChannelMessage(*it->second, pMessage, nLength);
}

void CEchoUser::Close(uint64_t nKey) {
  auto it = m_calls.find(nKey);
  if (it == m_calls.end()) return;
  m_sar.Close(nKey, 1);
  // The endpoint may be inside its own callback: it goes once the loop is free.
  std::shared_ptr<TCall> pCall = std::move(it->second);
  m_calls.erase(it);
  m_log.Add("echo closed after " + std::to_string(pCall->nFrames) + " frames");
  m_loop.After(0, [pCall] {});
}

uint64_t CEchoUser::Pump(uint64_t nNowMs) {
  if (m_calls.empty()) return 1000;
  m_sar.OnTimer();
  uint64_t nWait = 100;
  for (auto& item : m_calls) nWait = std::min(nWait, item.second->pUdp->Pump(nNowMs));
  return nWait;
}

}  // namespace loopop
