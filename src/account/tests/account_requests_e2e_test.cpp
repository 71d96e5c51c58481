// The account's requests through a real kernel to the loopback operator:
// the profile update, the SMS code request and the code's check of a
// number's verification, and the call-back request, each answered to the
// window that asked under its request id.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The kernel's fixture brings winsock2.h before windows.h.
#include "operator_kernel.h"

#include "kernel/contact_message.h"

namespace {

using namespace accounttest;

constexpr UINT kAnswer = WM_APP;

// A hidden window that keeps every answer's request id, type and result.
class CAnswerWindow {
 public:
  struct TAnswer {
    uint32_t nRequestId;
    int32_t nType;
    uint32_t nResult;
    std::string strCode;
  };

  CAnswerWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AccountAnswerWindow";
    // Each test makes its own window, so when both run in one process the second registration
    // fails. The result is ignored because the class registered first is still there and serves
    // CreateWindowA just as well.
    RegisterClassA(&wc);
    m_hWnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Set only after CreateWindowA has returned, so messages sent during creation find a null
    // pointer in Proc and go to DefWindowProcA.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CAnswerWindow() { DestroyWindow(m_hWnd); }
  HWND Handle() const { return m_hWnd; }

  std::vector<TAnswer> answers;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    auto* pSelf = reinterpret_cast<CAnswerWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pSelf == nullptr || nMsg != kAnswer) return DefWindowProcA(hWnd, nMsg, wParam, lParam);
    auto* pReply = reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
    // A null reply is not recorded, so Ask sees it as an answer that never came.
    if (pReply != nullptr) {
      // The request id travels in the high word of wParam, which holds 16 bits; the comparison in
      // Ask relies on ids that fit, up to 65535. The window owns the reply, so the fields are
      // copied out before it is deleted.
      pSelf->answers.push_back({uint32_t(HIWORD(wParam)), pReply->m_ieHeaderV2.nMessageType,
                                pReply->m_ieResultV1.nCode, pReply->m_ieVerificationCodeV1.strText.Std()});
      delete pReply;
    }
    return 0;
  }
  HWND m_hWnd = nullptr;
};

class AccountRequests : public testing::Test {
 protected:
  // Every test gets its own operator and a logged-on kernel. A failed ASSERT here makes the
  // framework skip the test body, so no request is sent without a logon.
  void SetUp() override {
    std::string strError;
    ASSERT_TRUE(op.Start(strError)) << strError;
    ASSERT_TRUE(op.LogOn());
  }
  void TearDown() override {
    if (HasFailure()) op.PrintLog();
  }
  // Fills only the first number slot. Setting the field is not enough: SetPresent marks the
  // element as part of the message, and the tests do the same for each element they add.
  static CVoipSignalingMessageV2 NumberRequest(int32_t nType, const char* pszNumber) {
    CVoipSignalingMessageV2 request;
    request.m_ieHeaderV2.nMessageType = nType;
    request.m_iePhoneNrInfoV1.aNumbers[0] = {3, pszNumber};
    request.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
    return request;
  }
  // Sends and waits for the answers expected.
  std::vector<CAnswerWindow::TAnswer> Ask(CVoipSignalingMessageV2& request, size_t nAnswers) {
    // Old answers are dropped first, so the returned list belongs to this request alone. The
    // checks are EXPECTs and do not stop the test: if too few answers come, the caller gets the
    // shorter list and its own comparison fails too.
    window.answers.clear();
    uint32_t nId = 0;
    EXPECT_TRUE(op.Kernel().SendRequest(window.Handle(), kAnswer, nId, request, 30000, int32_t(nAnswers)));
    EXPECT_TRUE(COperatorKernel::PumpUntil([&] { return window.answers.size() >= nAnswers; }));
    for (const auto& answer : window.answers) EXPECT_EQ(nId, answer.nRequestId);
    return window.answers;
  }
  // Leaves out the request id and the code, so a single comparison covers the number of answers,
  // their order and their results.
  static std::vector<std::pair<int32_t, uint32_t>> TypesAndResults(const std::vector<CAnswerWindow::TAnswer>& all) {
    std::vector<std::pair<int32_t, uint32_t>> pairs;
    for (const auto& answer : all) pairs.emplace_back(answer.nType, answer.nResult);
    return pairs;
  }

  COperatorKernel op;
  CAnswerWindow window;
};

TEST_F(AccountRequests, SmsCodeRequestAndTheCodesCheck) {
  // Fixes the code the operator hands out, so that the log line and the typed codes below can be
  // written down in advance.
  ASSERT_TRUE(op.Command("verify-code 5309"));
  CVoipSignalingMessageV2 sms = NumberRequest(MT_VERIFY_NUMBER, "+31612345678");
  // One request brings two answers, and their order is part of the check: first the verification
  // reply, then the SMS reply.
  EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{MT_VERIFY_NUMBER_REPLY, 1}, {MT_SMS_REPLY, 1}}),
            TypesAndResults(Ask(sms, 2)));
  EXPECT_TRUE(op.WaitForLog("verify sms +31612345678 code 5309 mode ok"));

  // The wrong code goes first and is answered with 34; the right one must still give 1 afterwards,
  // so a failed try does not use up the code.
  for (const auto& typed : std::vector<std::pair<const char*, uint32_t>>{{"1234", 34}, {"5309", 1}}) {
    CVoipSignalingMessageV2 check = NumberRequest(MT_VERIFY_NUMBER, "+31612345678");
    // The message type is the same as for the SMS request above; the typed code in this element is
    // what makes it a check.
    check.m_ieGuidV1.strText = typed.first;
    check.SetPresent(CVoipSignalingMessageV2::eGuidV1);
    EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{MT_VERIFY_NUMBER_REPLY, typed.second}}),
              TypesAndResults(Ask(check, 1)))
        << typed.first;
  }
  EXPECT_TRUE(op.WaitForLog("check type=30 ok"));
}

TEST_F(AccountRequests, CallBackAndProfileUpdate) {
  CVoipSignalingMessageV2 callBack = NumberRequest(MT_VERIFY_NUMBER_CODE, "+31201234567");
  // Here the request brings the code itself, and the reply must carry the same text back.
  callBack.m_ieVerificationCodeV1.strText = "8642";
  callBack.SetPresent(CVoipSignalingMessageV2::eVerificationCodeV1);
  callBack.m_ieSourceV3 = {1, false, "demo", false, 528};
  callBack.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  const auto answers = Ask(callBack, 1);
  // An ASSERT, because answers[0] below must not be read from an empty list.
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(MT_VERIFY_NUMBER_CODE_REPLY, answers[0].nType);
  EXPECT_EQ(1u, answers[0].nResult);
  EXPECT_EQ("8642", answers[0].strCode);
  EXPECT_TRUE(op.WaitForLog("check type=32 ok"));

  CContact profile;
  profile.m_strUserName = "demo";
  profile.m_astrNumbers[0] = "+31612345678";
  CVoipSignalingMessageV2 update;
  // The kernel builds this message from the contact, so the test covers that conversion as well as
  // the operator's reply.
  op.Kernel().FillUserInfoMessage(profile, update);
  EXPECT_EQ((std::vector<std::pair<int32_t, uint32_t>>{{MT_SET_PROFILE_REPLY, 1}}), TypesAndResults(Ask(update, 1)));
  EXPECT_TRUE(op.WaitForLog("check type=9 ok"));
}

}  // namespace
