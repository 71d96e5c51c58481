// The operator's side of the account requests: the password change (12),
// the SMS code of a telephone number's verification (30, answered by the
// code's acceptance 129 and the SMS's dispatch 28, and, with the typed code
// in GuidV1, by the check's result 129) and the call-back verification (32,
// answered by the call's outcome 131). Each request is checked for its
// elements and logged; every answer carries the request's QueryIdV1.
//
//   password ok | refuse <sub-code> [<text>] | fail <code> | silent
//                        how the next password changes are answered
//                        (result 1; result 9 with the sub-code and text;
//                        another result; no answer)
//   verify-sms ok | fail <result> [<cause>] | half | silent
//                        how the next SMS code requests are answered (129
//                        and 28 with result 1; 28 with the result and end
//                        cause; 129 only; no answer). The code sent is
//                        logged as "verify sms <number> code <code>"
//   verify-code <code>   the code the next SMS carries (default 4711)
//   verify-callback ok | other-code | fail <result> [<value>] | silent
//                        how the next call-back requests are answered (131
//                        with result 1 and the request's code; result 1 with
//                        another code; the result with the second value;
//                        no answer)
#pragma once

#include <string>

#include "operator/server_link.h"

namespace loopop {

class CAccountHandler : public IMessageHandler {
 public:
  explicit CAccountHandler(CMessageLog& log) : m_log(log) {}

  std::vector<int32_t> Types() const override {
    return {MT_CHANGE_PASSWORD, MT_VERIFY_NUMBER, MT_VERIFY_NUMBER_CODE};
  }
  void OnMessage(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& message) override;
  bool OnCommand(CServerLink& link, const std::string& strVerb, std::istream& args,
                 std::vector<std::string>& reply) override;

 private:
  void OnPassword(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  void OnSmsCode(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  void OnCodeCheck(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  void OnCallBack(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request);
  void Reply(CServerLink& link, TClientSession& session, const CVoipSignalingMessageV2& request, int32_t nType,
             int32_t nResult, int32_t nCause = -1);

  CMessageLog& m_log;
  std::string m_strPasswordMode = "ok";
  uint32_t m_nPasswordValue = 0;
  std::string m_strPasswordText;
  std::string m_strSmsMode = "ok";
  uint32_t m_nSmsResult = 4;
  int32_t m_nSmsCause = -1;
  std::string m_strCode = "4711";
  std::string m_strCallBackMode = "ok";
  uint32_t m_nCallBackResult = 4;
  uint32_t m_nCallBackValue = 0;
};

}  // namespace loopop
