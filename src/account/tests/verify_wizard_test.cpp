// The caller-ID verification wizard through a real kernel against the
// loopback operator: a code by SMS typed wrong and then right, the
// operator's refusals of the SMS, and a call-back for a number the user
// types in, each ending with the caller ID kept as the wizard leaves it;
// and what the pages show while the user waits or types: the blinking
// arrows, the busy bar, the call-back's animation, the tips and the layout
// for a code already received.
#include <gtest/gtest.h>

// The kernel's fixture brings winsock2.h before windows.h.
#include "operator_kernel.h"

#include <commctrl.h>

#include <string>
#include <utility>
#include <vector>

#include "account/accountres.h"
#include "account/kernel_account.h"
#include "account/verify_code_page.h"
#include "account/verify_number_page.h"
#include "account/verify_wizard.h"
#include "test_services.h"
#include "testkit/testkit.h"
#include "testkit/uiscript.h"

namespace {

using namespace accounttest;
using testkit::CUiScript;

constexpr int kMainText = 1723;
constexpr int kCodeEdit = 1721;
constexpr int kResultText = 1041;
constexpr int kNumberEdit = 1722;
constexpr int kNumberTypeList = 1729;
constexpr int kBackButton = 0x3023;
constexpr int kNextButton = 0x3024;
constexpr int kFinishButton = 0x3025;
constexpr int kNumberArrow = 1716;
constexpr int kNumberFrame = 1730;
constexpr int kCodeArrow = 1719;
constexpr int kSendingArrow = 1716;
constexpr int kBusyBar = 1563;
constexpr int kPicture = 1287;
constexpr int kResultFrame = 1699;
constexpr char kMobile[] = "+31612345678";

// The wizard sheet: the thread's shown window with a wizard's Next button.
HWND Sheet() {
  for (HWND hWnd : testkit::ThreadWindows(::GetCurrentThreadId())) {
    if (::IsWindowVisible(hWnd) && ::GetDlgItem(hWnd, kNextButton)) return hWnd;
  }
  return nullptr;
}
HWND Page() { return Sheet() ? HWND(::SendMessageA(Sheet(), PSM_GETCURRENTPAGEHWND, 0, 0)) : nullptr; }
int PageIndex() { return Page() ? int(::SendMessageA(Sheet(), PSM_HWNDTOINDEX, WPARAM(Page()), 0)) : -1; }
bool Enabled(int nButton) {
  HWND hButton = ::GetDlgItem(Sheet(), nButton);
  return hButton && ::IsWindowVisible(hButton) && ::IsWindowEnabled(hButton);
}
void PressSheet(int nButton) { ::PostMessageA(Sheet(), PSM_PRESSBUTTON, WPARAM(nButton), 0); }
// The current page as the program's object (its index tells which).
template <class TPage>
TPage* PageObject(int nIndex) {
  return PageIndex() == nIndex ? static_cast<TPage*>(CWnd::FromHandlePermanent(Page())) : nullptr;
}
CVerifyWizard1* NumberPage() { return PageObject<CVerifyWizard1>(0); }
CVerifyWizard2* CodePage() { return PageObject<CVerifyWizard2>(1); }
int Top(int nId) {
  RECT rc = {};
  ::GetWindowRect(::GetDlgItem(Page(), nId), &rc);
  return rc.top;
}
int Height(int nId) {
  RECT rc = {};
  ::GetWindowRect(::GetDlgItem(Page(), nId), &rc);
  return rc.bottom - rc.top;
}
LONG Style(int nId) { return ::GetWindowLongA(::GetDlgItem(Page(), nId), GWL_STYLE); }
std::string Resource(UINT nId) { return LoadResourceString(nId).Std(); }
std::string Formatted(UINT nId, const char* pszNumber) {
  CString strText;
  strText.Format(LoadResourceString(nId), pszNumber);
  return strText.Std();
}

// The code edit shows once the operator has accepted the request and
// reported the SMS sent.
bool WaitingForCode() {
  HWND hEdit = ::GetDlgItem(Page(), kCodeEdit);
  return PageIndex() == 1 && ::IsWindowVisible(hEdit) && ::IsWindowEnabled(hEdit);
}

// Steps: the code typed, and on to the last page.
CUiScript& TypeCodeAndGoOn(CUiScript& script, const char* pszCode) {
  return script
      .Then([pszCode] {
        Type(Page(), kCodeEdit, pszCode);
        return Enabled(kNextButton);
      })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      });
}

// Steps of the SMS way from the start: the number's page, the code asked
// for, a wrong code typed and refused on the last page.
CUiScript& ToAWrongCode(CUiScript& script) {
  script.Then([] { return PageIndex() == 0; })
      .Then([] {
        EXPECT_EQ(Formatted(899, kMobile), Text(Page(), kMainText));
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then(WaitingForCode);
  return TypeCodeAndGoOn(script, "1234").Then(
      [] { return PageIndex() == 2 && Text(Page(), kResultText) == Resource(945); });
}

// The script that drives the wizard now, and the timer that cancels the
// wizard once that script gave up.
CUiScript* s_pWizardScript = nullptr;
VOID CALLBACK CancelWizardOnTimeout(HWND, UINT, UINT_PTR, DWORD) {
  if (s_pWizardScript && s_pWizardScript->TimedOut() && Sheet()) PressSheet(PSBTN_CANCEL);
}

class VerifyWizard : public testing::Test {
 protected:
  void SetUp() override {
    std::string strError;
    ASSERT_TRUE(op.Start(strError)) << strError;
    ASSERT_TRUE(op.LogOn());
    kernel = std::make_unique<CKernelVerify>(op.Kernel());
    services.pKernel = kernel.get();
    services.fnText = [](UINT nId) { return LoadResourceString(nId); };
    services.fnMakeCode = [](const CString&) { return CString("8642"); };
    services.fnKeepCallerId = [this](const CString& strNumber, bool bMobile) {
      kept.emplace_back(strNumber.Std(), bMobile);
    };
    profile.m_strUserName = "demo";
    profile.m_nCountry = 528;
  }
  void TearDown() override {
    if (HasFailure()) op.PrintLog();
  }
  // Runs the wizard while the script drives it; a script that gave up
  // cancels the wizard, so a failing test never hangs.
  int Run(CUiScript& script, int nMode, const char* pszNumber, int nType) {
    s_pWizardScript = &script;
    const UINT_PTR nTimer = ::SetTimer(nullptr, 0, 250, CancelWizardOnTimeout);
    script.Start();
    const int nResult = RunVerifyWizard(services, nullptr, nMode, pszNumber, nType, profile, &profileStored);
    ::KillTimer(nullptr, nTimer);
    s_pWizardScript = nullptr;
    EXPECT_FALSE(script.TimedOut()) << "step " << script.FailedStep();
    return nResult;
  }

  COperatorKernel op;
  std::unique_ptr<CKernelVerify> kernel;
  TVerifyServices services;
  CContact profile;
  bool profileStored = false;
  std::vector<std::pair<std::string, bool>> kept;
};

TEST_F(VerifyWizard, AnSmsCodeTypedWrongThenRightVerifiesTheMobile) {
  ASSERT_TRUE(op.Command("verify-code 5309"));
  profile.m_astrNumbers[0] = kMobile;
  profile.m_anNumberTypes[0] = kVerifyNumberMobile;
  CUiScript script;
  ToAWrongCode(script)
      .Then([] {
        EXPECT_TRUE(Enabled(kBackButton));
        PressSheet(PSBTN_BACK);
        return true;
      })
      // Back keeps the code that came: the page offers to resend it
      // and takes another typed code.
      .Then([] { return PageIndex() == 1 && Text(Page(), kMainText) == Resource(928); });
  TypeCodeAndGoOn(script, "5309")
      .Then([] { return PageIndex() == 2 && Text(Page(), kResultText) == Formatted(664, kMobile); })
      .Then([] {
        PressSheet(PSBTN_FINISH);
        return true;
      });
  EXPECT_EQ(kVerifyWizardVerified, Run(script, eVerifyBySms, kMobile, kVerifyNumberMobile));
  EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{kMobile, true}}), kept);
  EXPECT_EQ(1, profile.m_abVerified[0]);
  // Once before the code was asked for, once with the verified number.
  EXPECT_TRUE(op.WaitForLog("check type=9 ok"));
  EXPECT_TRUE(COperatorKernel::PumpUntil([&] { return op.LogLines("check type=9 ok").size() == 2; }));
  EXPECT_EQ(1u, op.LogLines("verify sms " + std::string(kMobile)).size());
  EXPECT_TRUE(op.WaitForLog("verify check +31612345678 code 5309 right"));
}

TEST_F(VerifyWizard, TheOperatorsRefusalOfTheSmsShowsItsText) {
  profile.m_astrNumbers[0] = kMobile;
  const struct {
    const char* pszCommand;
    UINT nText;
    bool bBack;
  } cases[] = {{"verify-sms fail 4 5", 938, true}, {"verify-sms fail 48", 937, false}, {"verify-sms fail 58", 935, true}};
  for (const auto& c : cases) {
    ASSERT_TRUE(op.Command(c.pszCommand));
    CUiScript script;
    script.Then([] { return PageIndex() == 0; })
        .Then([] {
          PressSheet(PSBTN_NEXT);
          return true;
        })
        .Then([&] { return PageIndex() == 1 && Text(Page(), kMainText) == Resource(c.nText); })
        .Then([&] {
          EXPECT_EQ(c.bBack, Enabled(kBackButton)) << c.pszCommand;
          EXPECT_FALSE(Enabled(kNextButton)) << c.pszCommand;
          PressSheet(PSBTN_CANCEL);
          return true;
        });
    EXPECT_EQ(IDCANCEL, Run(script, eVerifyBySms, kMobile, kVerifyNumberMobile)) << c.pszCommand;
  }
  EXPECT_TRUE(kept.empty());
}

// Whoever gave the wizard a copy of the profile learns whether the
// operator took it: not when the user cancels on the number's page, yes
// when the code page sent it and the user cancels while waiting for the
// code.
TEST_F(VerifyWizard, ACancelledWizardTellsWhetherTheOperatorTookTheProfile) {
  profile.m_astrNumbers[0] = kMobile;
  profile.m_anNumberTypes[0] = kVerifyNumberMobile;
  CUiScript before;
  before.Then([] { return PageIndex() == 0; }).Then([] {
    PressSheet(PSBTN_CANCEL);
    return true;
  });
  EXPECT_EQ(IDCANCEL, Run(before, eVerifyBySms, kMobile, kVerifyNumberMobile));
  EXPECT_FALSE(profileStored);
  EXPECT_TRUE(op.LogLines("check type=9 ok").empty());

  CUiScript after;
  after.Then([] { return PageIndex() == 0; })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then(WaitingForCode)
      .Then([] {
        PressSheet(PSBTN_CANCEL);
        return true;
      });
  EXPECT_EQ(IDCANCEL, Run(after, eVerifyBySms, kMobile, kVerifyNumberMobile));
  EXPECT_TRUE(profileStored);
  EXPECT_EQ(1u, op.LogLines("check type=9 ok").size());
  EXPECT_TRUE(kept.empty());
}

// The help the code page offers takes the last page, whose frame and
// text grow for it; going back gives them their size again, and the code
// typed after the help is checked as any other.
TEST_F(VerifyWizard, TheHelpPageGrowsItsTextAndGivesTheRoomBack) {
  ASSERT_TRUE(op.Command("verify-code 5309"));
  profile.m_astrNumbers[0] = kMobile;
  profile.m_anNumberTypes[0] = kVerifyNumberMobile;
  int nTextHeight = 0, nFrameHeight = 0;
  CUiScript script;
  ToAWrongCode(script)
      .Then([&] {
        nTextHeight = Height(kResultText);
        nFrameHeight = Height(kResultFrame);
        PressSheet(PSBTN_BACK);
        return true;
      })
      .Then([] { return PageIndex() == 1 && Shown(Sheet(), CMyPropertySheet::eHelpButton); })
      .Then([] {
        ::PostMessageA(Sheet(), WM_COMMAND, MAKEWPARAM(CMyPropertySheet::eHelpButton, BN_CLICKED),
                       LPARAM(::GetDlgItem(Sheet(), CMyPropertySheet::eHelpButton)));
        return true;
      })
      .Then([] { return PageIndex() == 2 && Text(Page(), kResultText) == Resource(946); })
      .Then([&] {
        EXPECT_EQ(nTextHeight + 50, Height(kResultText));
        EXPECT_EQ(nFrameHeight + 50, Height(kResultFrame));
        EXPECT_TRUE(Enabled(kNextButton));
        EXPECT_FALSE(Shown(Sheet(), CMyPropertySheet::eHelpButton));
        PressSheet(PSBTN_BACK);
        return true;
      })
      .Then([] { return PageIndex() == 1 && Text(Page(), kMainText) == Resource(928); });
  TypeCodeAndGoOn(script, "5309")
      .Then([] { return PageIndex() == 2 && Text(Page(), kResultText) == Formatted(664, kMobile); })
      .Then([&] {
        EXPECT_EQ(nTextHeight, Height(kResultText));
        EXPECT_EQ(nFrameHeight, Height(kResultFrame));
        PressSheet(PSBTN_FINISH);
        return true;
      });
  EXPECT_EQ(kVerifyWizardVerified, Run(script, eVerifyBySms, kMobile, kVerifyNumberMobile));
  EXPECT_TRUE(op.WaitForLog("verify check +31612345678 code 5309 right"));
}

// Without a caller ID the user types a home number: it goes into the
// profile's first free slot, the profile is sent, and the operator calls
// back; a call on which the shown code was keyed verifies the number.
TEST_F(VerifyWizard, ATypedHomeNumberIsAddedAndVerifiedByCallBack) {
  ASSERT_TRUE(op.Command("verify-callback ok"));
  profile.m_astrNumbers[0] = kMobile;
  CUiScript script;
  script.Then([] { return PageIndex() == 0 && ::IsWindowVisible(::GetDlgItem(Page(), kNumberEdit)); })
      .Then([] {
        Type(Page(), kNumberEdit, "0031201234567");
        ::SendDlgItemMessageA(Page(), kNumberTypeList, CB_SETCURSEL, 0, 0);
        ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(kNumberTypeList, CBN_SELCHANGE),
                       LPARAM(::GetDlgItem(Page(), kNumberTypeList)));
        return Enabled(kNextButton);
      })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then([] { return PageIndex() == 2; })
      .Then([] {
        EXPECT_EQ(Formatted(664, "+31201234567"), Text(Page(), kResultText));
        EXPECT_TRUE(Enabled(kFinishButton));
        PressSheet(PSBTN_FINISH);
        return true;
      });
  EXPECT_EQ(kVerifyWizardVerified, Run(script, eVerifyNoCallerId, "", 0));
  EXPECT_EQ((std::vector<std::pair<std::string, bool>>{{"+31201234567", false}}), kept);
  EXPECT_EQ("+31201234567", profile.m_astrNumbers[1].Std());
  EXPECT_EQ(uint32_t(kVerifyNumberHome), profile.m_anNumberTypes[1]);
  EXPECT_TRUE(op.WaitForLog("verify callback +31201234567 code 8642 mode ok"));
  EXPECT_TRUE(op.WaitForLog("check type=9 ok"));
}

TEST_F(VerifyWizard, ACallBackWithAnotherCodeWaitsAndAFailureIsNamed) {
  profile.m_astrNumbers[0] = "+31201234567";
  for (const char* pszMode : {"other-code", "fail 45 -4"}) {
    ASSERT_TRUE(op.Command(std::string("verify-callback ") + pszMode));
    const bool bFails = pszMode[0] == 'f';
    CUiScript script;
    script.Then([] { return PageIndex() == 0; })
        .Then([] {
          PressSheet(PSBTN_NEXT);
          return true;
        })
        .Then([&] { return op.LogLines("verify callback").size() > 0; })
        .Then([&] {
          if (!bFails) return PageIndex() == 1;
          CString strText;
          strText.Format(LoadResourceString(722), "+31201234567", -4);
          return Text(Page(), kMainText) == strText.Std() && Enabled(kBackButton);
        })
        .Then([] {
          PressSheet(PSBTN_CANCEL);
          return true;
        });
    EXPECT_EQ(IDCANCEL, Run(script, eVerifyByCallBack, "+31201234567", kVerifyNumberHome)) << pszMode;
  }
  EXPECT_TRUE(kept.empty());
}

// A code already received: the number field sits lower and an arrow beside
// it blinks until the field has the focus; a wrong number keeps the page
// with the arrow bright. On the code page the arrow blinks too, and the
// code is typed in capitals while the field has the focus.
TEST_F(VerifyWizard, ForACodeAlreadyReceivedTheArrowsBlinkUntilTheFieldHasTheFocus) {
  int nLoweredBy = 0;
  CUiScript script;
  script.Then([] { return NumberPage() && NumberPage()->Arrow().Shown() == CVerifyArrow::kBrightPicture; })
      .Then([&] {
        nLoweredBy = Top(kNumberEdit) - Top(kNumberFrame);
        EXPECT_TRUE(Shown(Page(), kNumberArrow));
        return true;
      })
      .Then([] { return NumberPage() && NumberPage()->Arrow().Shown() == CVerifyArrow::kDimPicture; })
      // The field had the focus from the start; the user clicks it again.
      .Then([] {
        ::SetFocus(::GetDlgItem(Sheet(), IDCANCEL));
        ::SetFocus(::GetDlgItem(Page(), kNumberEdit));
        EXPECT_EQ(CVerifyArrow::kBrightPicture, NumberPage()->Arrow().Shown());
        Type(Page(), kNumberEdit, "12ab");
        PressSheet(PSBTN_NEXT);
        return true;
      })
      // Not a number in the international format: the page stays.
      .Then([] { return PageIndex() == 0 && Shown(Page(), kNumberEdit); })
      .Then([] {
        EXPECT_EQ(CVerifyArrow::kBrightPicture, NumberPage()->Arrow().Shown());
        Type(Page(), kNumberEdit, kMobile);
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then([] { return CodePage() && CodePage()->Arrow().Shown() == CVerifyArrow::kBrightPicture; })
      .Then([] { return CodePage() && CodePage()->Arrow().Shown() == CVerifyArrow::kDimPicture; })
      .Then([] {
        ::SetFocus(::GetDlgItem(Sheet(), kBackButton));
        EXPECT_TRUE(Style(kCodeEdit) & ES_LOWERCASE);
        ::SetFocus(::GetDlgItem(Page(), kCodeEdit));
        EXPECT_TRUE(Style(kCodeEdit) & ES_UPPERCASE);
        EXPECT_EQ(CVerifyArrow::kBrightPicture, CodePage()->Arrow().Shown());
        ::SetFocus(::GetDlgItem(Sheet(), kBackButton));
        EXPECT_TRUE(Style(kCodeEdit) & ES_LOWERCASE);
        EXPECT_FALSE(Style(kCodeEdit) & ES_UPPERCASE);
        PressSheet(PSBTN_BACK);
        return true;
      })
      // Back leads to the page of a code to be sent; the field is where it
      // was.
      .Then([] { return PageIndex() == 0; })
      .Then([&] {
        EXPECT_LT(Top(kNumberEdit) - Top(kNumberFrame), nLoweredBy - 40);
        EXPECT_FALSE(Shown(Page(), kNumberArrow));
        PressSheet(PSBTN_CANCEL);
        return true;
      });
  EXPECT_EQ(IDCANCEL, Run(script, eVerifyCodeReceived, "", kVerifyNumberMobile));
  EXPECT_GT(nLoweredBy, 50);
}

// While the SMS is asked for a busy bar runs and the second arrow blinks;
// when the code can be typed the bar goes and the arrow beside the field
// says what to type.
TEST_F(VerifyWizard, TheSmsWayShowsItsBusyBarThenTheArrowWithItsTip) {
  profile.m_astrNumbers[0] = kMobile;
  ASSERT_TRUE(op.Command("verify-sms silent"));
  bool bArrowBlinked = false;
  CUiScript waiting;
  waiting.Then([] { return PageIndex() == 0; })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then([&] {
        if (PageIndex() != 1 || !Shown(Page(), kBusyBar)) return false;
        bArrowBlinked = bArrowBlinked || Shown(Page(), kSendingArrow);
        return bArrowBlinked && Text(Page(), kMainText) == Resource(929);
      })
      .Then([] {
        EXPECT_FALSE(Shown(Page(), kSendingArrow));
        EXPECT_TRUE(Shown(Page(), kBusyBar)) << "no answer yet";
        PressSheet(PSBTN_CANCEL);
        return true;
      });
  EXPECT_EQ(IDCANCEL, Run(waiting, eVerifyBySms, kMobile, kVerifyNumberMobile));

  ASSERT_TRUE(op.Command("verify-sms ok"));
  CUiScript typing;
  typing.Then([] { return PageIndex() == 0; })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then([] { return WaitingForCode() && CodePage()->Arrow().Shown() != 0; })
      .Then([] {
        EXPECT_FALSE(Shown(Page(), kBusyBar));
        EXPECT_TRUE(Shown(Page(), kCodeArrow));
        CWnd* pArrow = CWnd::FromHandle(::GetDlgItem(Page(), kCodeArrow));
        EXPECT_EQ(Resource(923), CodePage()->ToolTip().GetText(pArrow).Std());
        PressSheet(PSBTN_CANCEL);
        return true;
      });
  EXPECT_EQ(IDCANCEL, Run(typing, eVerifyBySms, kMobile, kVerifyNumberMobile));
}

// While the operator calls back the call-back picture moves: two frames
// and back, over and over. The page takes its answers from the kernel
// itself: one that names another request, even with the right code, is
// dropped and the page goes on waiting.
TEST_F(VerifyWizard, TheCallBackPictureMovesWhileTheCallIsMade) {
  ASSERT_TRUE(op.Command("verify-callback silent"));
  profile.m_astrNumbers[0] = "+31201234567";
  CUiScript script;
  script.Then([] { return PageIndex() == 0; })
      .Then([] {
        PressSheet(PSBTN_NEXT);
        return true;
      })
      .Then([] { return CodePage() && CodePage()->ShownPicture(kPicture) == IDB_VERIFY_CALL_BACK_1; })
      .Then([] { return CodePage() && CodePage()->ShownPicture(kPicture) == IDB_VERIFY_CALL_BACK_2; })
      .Then([] { return CodePage() && CodePage()->ShownPicture(kPicture) == IDB_VERIFY_CALL_BACK; })
      .Then([] {
        // No request of this run has the highest id.
        auto* pStale = new CVoipSignalingMessageV2;
        pStale->m_ieHeaderV2.nMessageType = 131;
        pStale->m_ieResultV1.nCode = 1;
        pStale->SetPresent(CVoipSignalingMessageV2::eResultV1);
        pStale->m_ieVerificationCodeV1.strText = "8642";
        pStale->SetPresent(CVoipSignalingMessageV2::eVerificationCodeV1);
        ::PostMessageA(Page(), kVerifyAnswerMessage, MAKEWPARAM(0, 0xFFFF), LPARAM(pStale));
        return true;
      })
      .Then([] { return CodePage() && CodePage()->ShownPicture(kPicture) == IDB_VERIFY_CALL_BACK_1; })
      .Then([] {
        EXPECT_FALSE(Enabled(kFinishButton));
        PressSheet(PSBTN_CANCEL);
        return true;
      });
  EXPECT_EQ(IDCANCEL, Run(script, eVerifyByCallBack, "+31201234567", kVerifyNumberHome));
  EXPECT_TRUE(op.WaitForLog("verify callback +31201234567"));
}

}  // namespace
