#include "mainwnd/main_wnd_verification.h"

#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/verify_wizard_port.h"
#include "mainwndres.h"

namespace {

// The Help command's offer: a code already received, for a mobile number.
constexpr WPARAM kOfferCodeReceived = 4;
constexpr LPARAM kMobileNumber = 3;
constexpr int kHelpPopup = 3;

}  // namespace

CMainWndVerification::CMainWndVerification(CPhonaroDlg& window, CMainWndCallParts& parts)
    : m_window(window), m_parts(parts), m_verification(parts.Account(), *this, parts) {}

// The offer's kind is the wizard's mode and its value the number's type;
// the own profile is the one verified.
void CMainWndVerification::RunVerifyWizard(int32_t nKind, const CString& strNumber, uint32_t nValue) {
  IVerifyWizardPort* pWizard = m_window.Services().pVerifyWizard;
  if (!pWizard) return;
  pWizard->RunVerifyWizard(m_window.GetSafeHwnd(), int(nKind), strNumber, int(nValue), m_parts.Account().ownProfile,
                           nullptr);
}

LRESULT CPhonaroDlg::OnVerificationOffer(WPARAM wParam, LPARAM lParam) {
  if (!m_pCallParts) return 0;
  if (!m_pVerification) m_pVerification = std::make_unique<CMainWndVerification>(*this, *m_pCallParts);
  m_pVerification->OnOffer(wParam, lParam);
  return 0;
}

void CPhonaroDlg::OnReceivedVerificationCode() {
  PostMessage(MainWindowMessages::kVerificationOffer, kOfferCodeReceived, kMobileNumber);
}

// The item goes after those of Help..., FAQ..., Give Feedback..., Forgot
// Password... and Report a problem... that are there.
void CPhonaroDlg::AddVerificationMenuItem() {
  InsertMenuCommand(kHelpPopup, ID_VERIFICATION_CODE, 0,
                    {ID_HELP_PAGE, ID_FAQ_PAGE, ID_FEEDBACK_PAGE, ID_FORGOT_PASSWORD, ID_REPORT_PROBLEM});
}
