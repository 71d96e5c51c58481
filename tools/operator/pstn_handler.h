// The operator's side of calls to and from telephone numbers and of
// click-to-call. Calls to numbers: a client's
// call start (301) to a number gets a gateway stream of the media stub, the
// answer (302) with the stream's address, then ringing (303) and connect
// (304) as scripted; the client's end (305) is confirmed (306) when it asks
// for it. Commands:
//
//   pstn answer | ring | busy <cause> | silent   how the next call starts are answered
//                                                (ring: 302 and 303, connect waits)
//   pstn-offer <user> <callid> <number>          a call from the number to the user (301
//                                                with a gateway stream); the client's
//                                                302, 303 and 304 are logged
//   pstn-connect                                 304 for the calls that ring
//   pstn-end <cause>                             the server ends every call (305,
//                                                response required)
//
// The gateway streams are the media stub's, which plays or echoes on them
// (its "stream" commands). A call's statistics (20), which the client sends
// after the call, are logged: "statistics <user> type .. codec .. cause ..";
// so are a bandwidth test's (the same type): "bandwidth statistics <user>
// mode .. run .. result .. upload .. download .. wans .. server ..", and
// the weekly usage report's ten counters: "usage statistics <user> <n> ...".
//
// A click-to-call request (301 of session type 4) is answered as scripted:
//
//   c2c connect | a-side | busy <cause> | silent  all progress messages 312 to 317;
//                                                 312 and 313 only; 305 with the
//                                                 cause; nothing
#pragma once

#include <map>
#include <string>

#include "operator/media_stub.h"
#include "operator/server_link.h"

namespace loopop {

// The gateway's answer 302 to a call start: result 1 and the gateway
// stream's address, channel, codec and media form.
CVoipSignalingMessageV2 GatewayAnswer(const CMediaStub::TPstnStream& stream, int nCodec);

class CPstnHandler : public IMessageHandler {
 public:
  // Call messages that are not of calls to or from numbers or of
  // click-to-call (those of calls between users) go to pPeerCalls.
  CPstnHandler(CMessageLog& log, CMediaStub& media, IMessageHandler* pPeerCalls = nullptr)
      : m_log(log), m_media(media), m_pPeerCalls(pPeerCalls) {}

  std::vector<int32_t> Types() const override {
    return {MT_CALL_SETUP,   MT_CALL_REPLY,   MT_CALL_RINGING,         MT_CALL_CONNECT,
            MT_CALL_RELEASE, MT_STATISTICS,   MT_CALL_RELEASE_COMPLETE};
  }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  struct TCall {
    TClientSession* pSession = nullptr;
    uint32_t nCallId = 0;  // the client's id
    int nStream = -1;
    bool bConnected = false;
    bool bInbound = false;  // offered by the server; the client answers
    bool bClick2Call = false;
  };

  void OnCallStart(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  std::string Offer(CServerLink& link, const std::string& strUser, uint32_t nCallId, const std::string& strNumber);
  void OnClick2Call(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  void OnCallEnd(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  void OnStatistics(const TClientSession& session, const CVoipSignalingMessageV2& message);
  // A message of the call to its client; the call id with the owner flag clear.
  bool SendForCall(CServerLink& link, TCall& call, CVoipSignalingMessageV2& message);
  void Forget(uint32_t nKey);
  static uint32_t KeyOf(const TClientSession& session, uint32_t nCallId) {
    return session.nSessionId << 8 | (nCallId & 0xFF);
  }

  // Whether the message belongs to a call of this handler.
  bool IsOwn(const TClientSession& session, const CVoipSignalingMessageV2& message) const;

  CMessageLog& m_log;
  CMediaStub& m_media;
  IMessageHandler* m_pPeerCalls;
  static constexpr uint32_t kClick2CallSession = 4;

  std::string m_strMode = "answer";
  std::string m_strClick2CallMode = "connect";
  uint32_t m_nClick2CallCause = 2;
  uint32_t m_nBusyCause = 2;
  std::map<uint32_t, TCall> m_calls;
};

}  // namespace loopop
