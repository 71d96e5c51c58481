#include "operator/account_handler.h"

#include "operator/message_checks.h"

namespace loopop {

namespace {

using E = CVoipSignalingMessageV2;

constexpr int32_t kResultOk = 1;
constexpr int32_t kPasswordRefused = 9;
constexpr int32_t kWrongCode = 34;

std::string NumberOf(const CVoipSignalingMessageV2& request) {
  return request.m_iePhoneNrInfoV1.aNumbers[0].strNumber.GetString();
}

}  // namespace

void CAccountHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  if (session.strUser.empty()) return;
  switch (message.m_ieHeaderV2.nMessageType) {
    case MT_CHANGE_PASSWORD:
      CheckElements(m_log, message, {E::ePasswordV1, E::eOldPasswordV1});
      OnPassword(link, session, message);
      break;
    case MT_VERIFY_NUMBER:
      CheckElements(m_log, message, {E::ePhoneNrInfoV1, E::eQueryIdV1});
      if (message.IsPresent(E::eGuidV1))
        OnCodeCheck(link, session, message);
      else
        OnSmsCode(link, session, message);
      break;
    case MT_VERIFY_NUMBER_CODE:
      CheckElements(m_log, message, {E::ePhoneNrInfoV1, E::eVerificationCodeV1, E::eSourceV3, E::eQueryIdV1});
      OnCallBack(link, session, message);
      break;
    default:
      break;
  }
}

void CAccountHandler::Reply(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request,
                            int32_t nType, int32_t nResult, int32_t nCause) {
  CVoipSignalingMessageV2 reply;
  InitServerMessage(reply, nType, nResult);
  if (nCause >= 0) PutElement(reply, &E::m_ieEndCauseV1, E::eEndCauseV1, E::IEEndCauseV1{uint32_t(nCause), ""});
  // The client refuses a verification answer that does not name the number.
  EchoElement(request, reply, &E::m_iePhoneNrInfoV1, E::ePhoneNrInfoV1);
  EchoQueryId(request, reply);
  link.Send(session, reply, true);
}

void CAccountHandler::OnPassword(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  m_log.Add("password " + session.strUser + " mode " + m_strPasswordMode);
  if (m_strPasswordMode == "silent") return;
  CVoipSignalingMessageV2 reply;
  const int32_t nResult = m_strPasswordMode == "ok"       ? kResultOk
                          : m_strPasswordMode == "refuse" ? kPasswordRefused
                                                          : int32_t(m_nPasswordValue);
  InitServerMessage(reply, MT_CHANGE_PASSWORD_REPLY, nResult);
  if (m_strPasswordMode == "refuse") {
    reply.m_ieResultV1.nDetail = m_nPasswordValue;
    reply.m_ieResultV1.strText = m_strPasswordText.c_str();
  }
  EchoElement(request, reply, &E::m_iePasswordV1, E::ePasswordV1);
  EchoQueryId(request, reply);
  link.Send(session, reply, true);
}

void CAccountHandler::OnSmsCode(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  m_log.Add("verify sms " + NumberOf(request) + " code " + m_strCode + " mode " + m_strSmsMode +
            (request.IsPresent(E::eUniqueIdV1) ? " key" : ""));
  if (m_strSmsMode == "silent") return;
  if (m_strSmsMode == "fail") {
    Reply(link, session, request, MT_SMS_REPLY, int32_t(m_nSmsResult), m_nSmsCause);
    return;
  }
  Reply(link, session, request, MT_VERIFY_NUMBER_REPLY, kResultOk);
  if (m_strSmsMode != "half") Reply(link, session, request, MT_SMS_REPLY, kResultOk);
}

void CAccountHandler::OnCodeCheck(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  const std::string strTyped = request.m_ieGuidV1.strText.GetString();
  const bool bRight = strTyped == m_strCode;
  m_log.Add("verify check " + NumberOf(request) + " code " + strTyped + (bRight ? " right" : " wrong"));
  Reply(link, session, request, MT_VERIFY_NUMBER_REPLY, bRight ? kResultOk : kWrongCode);
}

void CAccountHandler::OnCallBack(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  const std::string strCode = request.m_ieVerificationCodeV1.strText.GetString();
  m_log.Add("verify callback " + NumberOf(request) + " code " + strCode + " mode " + m_strCallBackMode);
  if (m_strCallBackMode == "silent") return;
  CVoipSignalingMessageV2 reply;
  const bool bAnswered = m_strCallBackMode == "ok" || m_strCallBackMode == "other-code";
  InitServerMessage(reply, MT_VERIFY_NUMBER_CODE_REPLY, bAnswered ? kResultOk : int32_t(m_nCallBackResult));
  if (bAnswered) {
    // The code the user keyed in on the telephone.
    const char* pszKeyed = m_strCallBackMode == "ok" ? strCode.c_str() : "0000";
    PutElement(reply, &E::m_ieVerificationCodeV1, E::eVerificationCodeV1, E::IEVerificationCodeV1{pszKeyed});
  } else {
    reply.m_ieResultV1.nDetail = m_nCallBackValue;
  }
  EchoElement(request, reply, &E::m_iePhoneNrInfoV1, E::ePhoneNrInfoV1);
  EchoQueryId(request, reply);
  link.Send(session, reply, true);
}

bool CAccountHandler::OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                                std::vector<std::string>& reply) {
  (void)link;
  if (strVerb == "password") {
    args >> m_strPasswordMode;
    m_nPasswordValue = 0;
    m_strPasswordText.clear();
    if (m_strPasswordMode == "refuse" || m_strPasswordMode == "fail") args >> m_nPasswordValue;
    std::getline(args >> std::ws, m_strPasswordText);
  } else if (strVerb == "verify-sms") {
    args >> m_strSmsMode;
    m_nSmsCause = -1;
    if (m_strSmsMode == "fail" && args >> m_nSmsResult && !(args >> m_nSmsCause)) m_nSmsCause = -1;
  } else if (strVerb == "verify-code") {
    args >> m_strCode;
  } else if (strVerb == "verify-callback") {
    args >> m_strCallBackMode;
    m_nCallBackValue = 0;
    if (m_strCallBackMode == "fail") args >> m_nCallBackResult >> m_nCallBackValue;
  } else {
    return false;
  }
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
