// The SMS and direct call pages' ties to the window: both follow the
// kernel's connection state, the direct call page keeps its caller ID per
// account, and after a message has gone the SMS page counts its
// destinations in the most-used list and offers a lone recipient that no
// contact owns as a new contact; the page takes the add-contact dialog's
// answers, which the window's handling also shows in the open contact
// picker. An unverified sender is verified with the caller-ID
// verification wizard.
#include "dialogs/add_contact_dlg.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/ports/verify_wizard_port.h"
#include "pages/sms_recipients.h"
#include "pages/sms_sending_rules.h"

namespace {

// The verification wizard's way by SMS, for a mobile number, and its
// results the SMS page tells apart.
constexpr int kVerifyBySms = 1;
constexpr int kMobileNumber = 3;
constexpr int kWizardCancelled = 2;
constexpr int kWizardVerified = 12326;
// The page's answer when every number slot of the profile is in use.
constexpr int kProfileFull = -1;

}  // namespace

void CPhonaroDlg::BindSmsPageServices(TMainWindowPageServices& services) {
  // A page made while logged on starts usable.
  auto observe = [this](HWND hWnd, UINT nMessage) {
    if (!m_pKernel) return;
    m_pKernel->RegisterObserver(true, hWnd, nMessage);
    if (m_pKernel->IsLoggedOn()) ::SendMessageA(hWnd, nMessage, WPARAM(eStateLoggedOn), 0);
  };
  services.sms.fnObserveConnection = observe;
  services.directCall.fnObserveConnection = observe;
  services.directCall.fnUserName = [this] { return m_pCallParts ? m_pCallParts->Account().strUserName : CString(); };
  services.directCall.fnCallerIdSetting = [this] {
    return m_pCallParts ? m_pCallParts->GetCallerIdForCalls() : CString();
  };

  const auto fnSeparator = services.sms.fnListSeparator;
  services.sms.fnCountUses = [this, fnSeparator](const CString& strNames, const CString& strNumbers,
                                                 int32_t nRecipientKind) {
    if (!m_pKernel || !m_pCallParts) return;
    const CString strSeparator = ListSeparatorOrComma(fnSeparator ? fnSeparator() : CString());
    const int32_t nOwnCountry = m_pCallParts->Account().ownProfile.m_nCountry;
    for (const TSmsDestinationUse& use : CollectSmsUses(m_pKernel->GetContactStore(), strNames, strNumbers,
                                                        strSeparator, nRecipientKind, nOwnCountry)) {
      m_pKernel->GetMostUsed().AddSmsUse(use.strDestination, use.nCountry, use.nType);
      if (m_pPages && m_pPages->Contacts().GetSafeHwnd())
        m_pPages->Contacts().UpdateMostUsed(use.strDestination, use.nType);
    }
  };
  // The dialog's answer comes back through the page to the window's own
  // handling, which tells the user how the request ended.
  // The same way a contact added from the open picker reaches the picker.
  services.sms.fnReceiveAddContactReplies = [this](HWND hTarget, UINT nMessage) {
    if (m_pCallParts) m_pCallParts->ContactDialogs().AddContactDialog().SetResultTarget(hTarget, nMessage);
  };
  services.sms.fnOfferAddContact = [this](const CString& strNumber) {
    if (!m_pKernel || !m_pCallParts || !m_pPages || m_settings.m_nAutoPhonebook == 0) return;
    if (!ShouldOfferSmsRecipientAsContact(m_pKernel->GetContactStore(), m_pCallParts->Account().ownProfile, strNumber))
      return;
    CContactDialogs& dialogs = m_pCallParts->ContactDialogs();
    dialogs.AddContactDialog().SetResultTarget(m_pPages->Sms().GetSafeHwnd(), CChildDlgSms::kAddContactReply);
    dialogs.OpenAddContactDialog(strNumber, CString(), 1, EAddContactOrigin::kSms);
  };
  services.sms.fnAddContactResult = [this](WPARAM wParam, LPARAM lParam) { OnAddContactResult(wParam, lParam); };

  // The wizard verifies the sender as one of the profile's mobile numbers:
  // a number not in the profile goes into its first free slot, a number
  // of another type becomes a mobile number. Once verified, or once the
  // operator took it, the profile the wizard sent is the own profile.
  services.sms.fnVerifySender = [this](const CString& strSender) {
    if (!m_pCallParts) return kWizardCancelled;
    CContact& own = m_pCallParts->Account().ownProfile;
    const TSenderVerification plan = PlanSenderVerification(own, strSender);
    if (plan.eAction == TSenderVerification::eProfileFull) return kProfileFull;
    IVerifyWizardPort* pWizard = m_services.pVerifyWizard;
    if (!pWizard) return kWizardCancelled;
    if (plan.eAction == TSenderVerification::eAsIs)
      return pWizard->RunVerifyWizard(m_hWnd, kVerifyBySms, strSender, kMobileNumber, own, nullptr);
    CContact record(own);
    if (plan.eAction == TSenderVerification::eAddMobile) record.m_astrNumbers[plan.nSlot] = strSender;
    record.m_anNumberTypes[plan.nSlot] = kMobileNumber;
    bool bStored = false;
    const int nResult = pWizard->RunVerifyWizard(m_hWnd, kVerifyBySms, strSender, kMobileNumber, record, &bStored);
    // A wizard cancelled after the operator took the profile leaves the
    // number in the operator's profile: the own profile must hold it too.
    if ((nResult == kWizardVerified || bStored) && m_pCallParts) m_pCallParts->Account().ownProfile = record;
    return nResult;
  };
}
