// The operator's side of SMS (27): each request is logged with its GUID,
// destination and text and answered (28) with the request's GUID, as
// scripted; a sent SMS can be followed by its delivery notification, a
// queued message (602, kind 3) whose text is the SMS's GUID and whose
// binary data is the notification's XML. The client's acknowledgements of
// queued messages (603) are logged.
//
//   sms ok | accepted | scheduled | fail <cause> | silent
//                        how the next send requests are answered (ok:
//                        result 1; accepted: a reply without a result,
//                        the delivery notification tells; scheduled: result
//                        46; fail: result 2 with the end cause; silent: no
//                        answer)
//   sms-cancel ok | refuse | silent
//                        how the next cancel requests are answered (result
//                        1, result 2, no answer)
//   sms-notify none | <status> | malformed
//                        the delivery notification that follows each send
//                        request (after its answer, if any): none, one with
//                        the status, or one that is not well-formed XML
//   sms-deliver <status> | malformed [<guid>]
//                        a delivery notification now, for the GUID or the
//                        last send request's
#pragma once

#include <string>

#include "operator/server_link.h"

namespace loopop {

class CSmsHandler : public IMessageHandler {
 public:
  explicit CSmsHandler(CMessageLog& log) : m_log(log) {}

  std::vector<int32_t> Types() const override { return {MT_SMS, MT_QUEUED_MESSAGE_ACK}; }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  void OnSend(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  void OnCancel(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  // The notification of "<status>" or "malformed" for the GUID.
  bool Notify(CServerLink& link, TClientSession& session, const std::string& strGuid, const std::string& strStatus);

  CMessageLog& m_log;
  std::string m_strMode = "ok";
  uint32_t m_nFailCause = 4;
  std::string m_strCancelMode = "ok";
  std::string m_strNotify = "none";
  std::string m_strLastUser;
  std::string m_strLastGuid;
  uint32_t m_nNextQueuedId = 1000;
};

}  // namespace loopop
