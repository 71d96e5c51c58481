// The operator's side of SMS (27): each request is logged with its GUID,
// destination and text and answered (28) with the request's GUID, as
// scripted:
//
//   sms ok | fail <cause> | silent   how the next requests are answered
//                                    (fail: result 2 with the end cause;
//                                    silent: no answer)
#pragma once

#include <string>

#include "operator/server_link.h"

namespace loopop {

class CSmsHandler : public IMessageHandler {
 public:
  explicit CSmsHandler(CMessageLog& log) : m_log(log) {}

  std::vector<int32_t> Types() const override { return {MT_SMS}; }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  CMessageLog& m_log;
  std::string m_strMode = "ok";
  uint32_t m_nFailCause = 4;
};

}  // namespace loopop
