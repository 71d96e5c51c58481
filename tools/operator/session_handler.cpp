#include "operator/session_handler.h"

#include "operator/message_checks.h"

namespace loopop {

using E = CVoipSignalingMessageV2;

void CSessionHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_LOGON:
      CheckElements(m_log, message,
                    {E::ePasswordV1, E::eUserstatusV2, E::eProductInfoV1, E::eWxxInfoV1, E::eLogonMediaInfoV1,
                     E::eProcessVersionV1, E::eUniqueIdV1});
      OnLogon(link, session, message);
      break;
    case MT_REGISTER:
      CheckElements(m_log, message,
                    {E::ePasswordV1, E::eProductInfoV1, E::eLogonMediaInfoV1, E::eUserInfoV2, E::eFirstNameV1,
                     E::eCompanyV1});
      OnLogon(link, session, message);
      break;
    case MT_HEARTBEAT:
      OnHeartbeat(link, session);
      break;
    case MT_LOGOFF: {
      m_log.Add("logoff " + session.strUser + " reason " + std::to_string(message.m_ieReasonV1.nReason));
      if (m_fnLoggingOff && !session.strUser.empty()) m_fnLoggingOff(link, session);
      session.strUser.clear();
      CVoipSignalingMessageV2 reply = ServerMessage(MT_LOGOFF_REPLY);
      link.Send(session, reply, true);
      break;
    }
    default:
      break;
  }
}

void CSessionHandler::OnLogon(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  const bool bLogon = message.m_ieHeaderV2.nMessageType == MT_LOGON;
  const std::string strUser = message.m_ieHeaderV2.strUserName.GetString();
  if (!bLogon && m_strRegisterMode == "silent") {
    m_log.Add("register " + strUser + " not answered");
    return;
  }
  const uint32_t nResult = bLogon ? (m_strLogonMode == "refuse" ? m_nRefusal : 1)
                                  : (m_strRegisterMode == "refuse" ? m_nRegisterRefusal : 1);
  CVoipSignalingMessageV2 reply = ServerMessage(bLogon ? MT_LOGON_REPLY : MT_REGISTER_REPLY, int32_t(nResult));
  if (!bLogon && nResult != 1) reply.m_ieResultV1.strText = m_strRegisterText.c_str();
  if (nResult == 1) {
    auto& info = reply.m_ieUserInfoV2;
    info.nKind = 1;
    info.strUserName = strUser.c_str();
    info.strDisplayName = ("Demo " + strUser).c_str();
    info.nStatus = message.m_ieUserstatusV2.nStatus;
    reply.SetPresent(E::eUserInfoV2);
    reply.SetPresent(E::eWxxInfoV1);
    reply.m_ieHeartbeatIntervalV1 = {m_nLogonUnit, m_nLogonInterval};
    // An incomplete reply lacks an element its result makes mandatory.
    if (m_strLogonMode != "incomplete") reply.SetPresent(E::eHeartbeatIntervalV1);
  }
  // A user with a display picture names its checksum.
  const std::string strPicture =
      message.IsPresent(E::eDisplayPictureChecksumV1)
          ? " picture " + std::to_string(message.m_ieDisplayPictureChecksumV1.nValue)
          : std::string();
  m_log.Add(std::string(bLogon ? "logon " : "register ") + strUser + " result " + std::to_string(nResult) +
            (message.m_ieUserstatusV2.bSilent ? " silent" : "") + strPicture);
  link.Send(session, reply, true);
  if (nResult != 1 || m_strLogonMode == "incomplete") return;
  session.strUser = strUser;
  // A registration carries no status: the new user is online (3).
  session.nStatus = message.IsPresent(E::eUserstatusV2) ? message.m_ieUserstatusV2.nStatus : 3;
  if (m_fnLoggedOn) m_fnLoggedOn(link, session);
}

void CSessionHandler::OnHeartbeat(CServerLink& link, TClientSession& session) {
  if (m_strHeartbeatMode == "silent") {
    m_log.Add("heartbeat not answered");
    return;
  }
  CVoipSignalingMessageV2 reply = ServerMessage(MT_HEARTBEAT_REPLY);
  if (m_strHeartbeatMode == "result16" || m_strHeartbeatMode == "result7") {
    reply.m_ieResultV1.nCode = m_strHeartbeatMode == "result16" ? 16 : 7;
    reply.SetPresent(E::eResultV1);
  }
  if (m_bIntervalOnce) {
    reply.m_ieHeartbeatIntervalV1 = {m_nIntervalUnit, m_nIntervalValue};
    reply.SetPresent(E::eHeartbeatIntervalV1);
    m_bIntervalOnce = false;
  }
  link.Send(session, reply, true);
}

int CSessionHandler::ToLoggedOn(CServerLink& link, CVoipSignalingMessageV2& message) {
  int nSent = 0;
  for (TClientSession* pSession : link.LoggedOnSessions()) nSent += link.Send(*pSession, message, true) ? 1 : 0;
  return nSent;
}

bool CSessionHandler::OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                                std::vector<std::string>& reply) {
  if (strVerb == "logon") {
    args >> m_strLogonMode;
    if (m_strLogonMode == "refuse") args >> m_nRefusal;
  } else if (strVerb == "register") {
    args >> m_strRegisterMode;
    m_strRegisterText.clear();
    if (m_strRegisterMode == "refuse") {
      args >> m_nRegisterRefusal;
      std::getline(args >> std::ws, m_strRegisterText);
    }
  } else if (strVerb == "logon-interval") {
    args >> m_nLogonUnit >> m_nLogonInterval;
  } else if (strVerb == "heartbeat") {
    args >> m_strHeartbeatMode;
  } else if (strVerb == "heartbeat-interval") {
    args >> m_nIntervalUnit >> m_nIntervalValue;
    m_bIntervalOnce = true;
  } else if (strVerb == "elsewhere") {
    CVoipSignalingMessageV2 message = ServerMessage(MT_LOGGED_ON_ELSEWHERE);
    reply.push_back("ok " + std::to_string(ToLoggedOn(link, message)));
    return true;
  } else if (strVerb == "password-changed") {
    CVoipSignalingMessageV2 message = ServerMessage(MT_CHANGE_PASSWORD_REPLY, 1);
    message.SetPresent(E::ePasswordV1);
    reply.push_back("ok " + std::to_string(ToLoggedOn(link, message)));
    return true;
  } else if (strVerb == "server-error") {
    std::string strText;
    std::getline(args >> std::ws, strText);
    CVoipSignalingMessageV2 message = ServerMessage(MT_ERROR, 12);
    message.m_ieResultV1.strText = strText.c_str();
    reply.push_back("ok " + std::to_string(ToLoggedOn(link, message)));
    return true;
  } else {
    return false;
  }
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
