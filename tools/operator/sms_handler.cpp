#include "operator/sms_handler.h"

#include "operator/message_checks.h"

namespace loopop {

using E = CVoipSignalingMessageV2;

void CSmsHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  if (session.strUser.empty()) return;
  CheckElements(m_log, message, {E::eSmsRequestTypeV1, E::eGuidV1});
  m_log.Add("sms " + session.strUser + " request " + std::to_string(message.m_ieSmsRequestTypeV1.nValue) + " guid " +
            message.m_ieGuidV1.strText.GetString() + " to " + message.m_ieDestinationV1.strDestination.GetString() +
            " text " + message.m_ieGenericTextV1.strText.GetString() + " mode " + m_strMode);
  if (m_strMode == "silent") return;
  const bool bOk = m_strMode == "ok";
  CVoipSignalingMessageV2 reply = ServerMessage(MT_SMS_REPLY, bOk ? 1 : 2);
  EchoElement(message, reply, &E::m_ieGuidV1, E::eGuidV1);
  if (!bOk) {
    reply.m_ieEndCauseV1.nCause = m_nFailCause;
    reply.SetPresent(E::eEndCauseV1);
  }
  link.Send(session, reply, true);
}

bool CSmsHandler::OnCommand(CServerLink&, const std::string& strVerb, std::istream& args,
                            std::vector<std::string>& reply) {
  if (strVerb != "sms") return false;
  args >> m_strMode;
  if (m_strMode == "fail") args >> m_nFailCause;
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
