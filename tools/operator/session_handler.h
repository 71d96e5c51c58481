// The handler of the logon family: logon (1), registration (3), heartbeat
// (2) and log-off (4), with the operator's scripted answers:
//
//   logon ok | refuse <result> | incomplete   how the next logons are answered
//                                             (incomplete: a 101 without its
//                                             heartbeat interval)
//   register ok | refuse <result> [<text>] | silent
//                                             how the next registrations are
//                                             answered (silent: not at all)
//   logon-interval <unit> <value>             HeartbeatIntervalV1 of the logon reply
//   heartbeat answer | silent | result16 | result7
//   heartbeat-interval <unit> <value>         the next heartbeat reply carries it
//   elsewhere                                 113 to every logged-on session
//   password-changed                          an unrequested 114
//   server-error <text>                       201 with the text
#pragma once

#include <functional>

#include "operator/server_link.h"

namespace loopop {

class CSessionHandler : public IMessageHandler {
 public:
  // What happens to a session's user: called after a logon or registration
  // was accepted, and before a log-off forgets the user.
  using TSessionEvent = std::function<void(CServerLink& link, TClientSession& session)>;

  CSessionHandler(CMessageLog& log, TSessionEvent fnLoggedOn, TSessionEvent fnLoggingOff)
      : m_log(log), m_fnLoggedOn(std::move(fnLoggedOn)), m_fnLoggingOff(std::move(fnLoggingOff)) {}
  std::vector<int32_t> Types() const override { return {MT_LOGON, MT_HEARTBEAT, MT_REGISTER, MT_LOGOFF}; }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  void OnLogon(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message);
  void OnHeartbeat(CServerLink& link, TClientSession& session);
  // A message to every logged-on session; the number sent.
  int ToLoggedOn(CServerLink& link, CVoipSignalingMessageV2& message);

  CMessageLog& m_log;
  TSessionEvent m_fnLoggedOn;
  TSessionEvent m_fnLoggingOff;
  std::string m_strLogonMode = "ok";
  uint32_t m_nRefusal = 2;
  std::string m_strRegisterMode = "ok";
  uint32_t m_nRegisterRefusal = 2;
  std::string m_strRegisterText;
  uint32_t m_nLogonUnit = 3;
  uint32_t m_nLogonInterval = 30;
  std::string m_strHeartbeatMode = "answer";
  bool m_bIntervalOnce = false;
  uint32_t m_nIntervalUnit = 0;
  uint32_t m_nIntervalValue = 0;
};

}  // namespace loopop
