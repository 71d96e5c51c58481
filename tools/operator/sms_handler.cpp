#include "operator/sms_handler.h"

#include "operator/message_checks.h"

namespace loopop {

namespace {

using E = CVoipSignalingMessageV2;

constexpr uint32_t kRequestCancel = 7;
constexpr uint32_t kResultOk = 1;
constexpr uint32_t kResultRefused = 2;
constexpr uint32_t kResultScheduled = 46;
constexpr uint16_t kQueuedSmsReport = 3;

std::string NotificationXml(const std::string& strGuid, const std::string& strStatus) {
  if (strStatus == "malformed") return "<smsdc-notify><notification><Status>8</Status></smsdc-notify>";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><smsdc-notify><notification><MessageId>" + strGuid +
         "</MessageId><Status>" + strStatus + "</Status></notification></smsdc-notify>";
}

}  // namespace

void CSmsHandler::OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) {
  if (session.strUser.empty()) return;
  if (message.m_ieHeaderV2.nMessageType == MT_QUEUED_MESSAGE_ACK) {
    m_log.Add("queued-ack " + session.strUser + " id " + std::to_string(message.m_ieQueuedMessageV2.nMessageId) +
              " result " + std::to_string(message.m_ieResultV1.nCode));
    return;
  }
  CheckElements(m_log, message, {E::eSmsRequestTypeV1, E::eGuidV1});
  if (message.m_ieSmsRequestTypeV1.nValue == kRequestCancel)
    OnCancel(link, session, message);
  else
    OnSend(link, session, message);
}

void CSmsHandler::OnSend(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  const std::string strGuid = request.m_ieGuidV1.strText.GetString();
  m_log.Add("sms " + session.strUser + " request " + std::to_string(request.m_ieSmsRequestTypeV1.nValue) + " guid " +
            strGuid + " to " + request.m_ieDestinationV1.strDestination.GetString() + " text " +
            request.m_ieGenericTextV1.strText.GetString() + " mode " + m_strMode +
            (request.IsPresent(E::eDateTimeV1) ? " scheduled" : ""));
  m_strLastUser = session.strUser;
  m_strLastGuid = strGuid;
  if (m_strMode != "silent") {
    const int32_t nResult = m_strMode == "ok"          ? int32_t(kResultOk)
                            : m_strMode == "scheduled" ? int32_t(kResultScheduled)
                            : m_strMode == "accepted"  ? -1
                                                       : int32_t(kResultRefused);
    CVoipSignalingMessageV2 reply;
    InitServerMessage(reply, MT_SMS_REPLY, nResult);
    EchoElement(request, reply, &E::m_ieGuidV1, E::eGuidV1);
    if (m_strMode == "fail") PutElement(reply, &E::m_ieEndCauseV1, E::eEndCauseV1, E::IEEndCauseV1{m_nFailCause, ""});
    link.Send(session, reply, true);
  }
  if (m_strNotify != "none") Notify(link, session, strGuid, m_strNotify);
}

void CSmsHandler::OnCancel(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request) {
  m_log.Add("sms " + session.strUser + " cancel guid " + request.m_ieGuidV1.strText.GetString() + " to " +
            request.m_ieDestinationV1.strDestination.GetString() + " mode " + m_strCancelMode);
  if (m_strCancelMode == "silent") return;
  CVoipSignalingMessageV2 reply;
  InitServerMessage(reply, MT_SMS_REPLY, int32_t(m_strCancelMode == "ok" ? kResultOk : kResultRefused));
  EchoElement(request, reply, &E::m_ieGuidV1, E::eGuidV1);
  link.Send(session, reply, true);
}

bool CSmsHandler::Notify(CServerLink& link, TClientSession& session, const std::string& strGuid,
                         const std::string& strStatus) {
  const std::string strXml = NotificationXml(strGuid, strStatus);
  CVoipSignalingMessageV2 notification;
  InitServerMessage(notification, MT_QUEUED_MESSAGE);
  E::IEQueuedMessageV2& queued = notification.m_ieQueuedMessageV2;
  queued.strSender = "smsdc";
  queued.nMessageId = m_nNextQueuedId++;
  queued.nKind = kQueuedSmsReport;
  queued.strText = strGuid.c_str();
  notification.SetPresent(E::eQueuedMessageV2);
  notification.m_ieBinaryDataV1.abData.assign(strXml.begin(), strXml.end());
  notification.SetPresent(E::eBinaryDataV1);
  m_log.Add("sms-notify " + session.strUser + " guid " + strGuid + " status " + strStatus + " id " +
            std::to_string(queued.nMessageId));
  return link.Send(session, notification, true);
}

bool CSmsHandler::OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                            std::vector<std::string>& reply) {
  if (strVerb == "sms") {
    args >> m_strMode;
    if (m_strMode == "fail") args >> m_nFailCause;
  } else if (strVerb == "sms-cancel") {
    args >> m_strCancelMode;
  } else if (strVerb == "sms-notify") {
    args >> m_strNotify;
  } else if (strVerb == "sms-deliver") {
    std::string strStatus, strGuid;
    args >> strStatus >> strGuid;
    if (strGuid.empty()) strGuid = m_strLastGuid;
    TClientSession* pSession = nullptr;
    for (TClientSession* pCandidate : link.LoggedOnSessions())
      if (pCandidate->strUser == m_strLastUser) pSession = pCandidate;
    if (pSession == nullptr || strGuid.empty() || strStatus.empty()) {
      reply.push_back("error no SMS to report on");
      return true;
    }
    reply.push_back(Notify(link, *pSession, strGuid, strStatus) ? "ok" : "error not sent");
    return true;
  } else {
    return false;
  }
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
