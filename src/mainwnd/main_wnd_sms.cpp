// Every SMS the program sends goes through CPhonaroDlg::SendSms: the SMS
// page, a second start's hand-over and the desktop control API.
#include <winsock2.h>

#include <memory>

#include "calls/server_message_router.h"
#include "calls/sms_message.h"
#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "mainwnd/sms_sending.h"

namespace {

// The user's list separator, as the system's regional settings give it.
char ListSeparator() {
  char szSeparator[8] = "";
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SLIST, szSeparator, sizeof(szSeparator)) > 1 && szSeparator[0])
    return szSeparator[0];
  return ',';
}

}  // namespace

bool CPhonaroDlg::SendSms(const CString& strNumbers, const CString& strNames, const CString& strOriginator,
                          const CString& strText, const TSmsOptions* pOptions) {
  if (!m_pKernel || !m_pCallParts || !m_services.pCallKernel || !m_services.pMessages) return false;
  const int32_t nCountry = m_pCallParts->Account().ownProfile.m_nCountry;
  CContactStore& contacts = m_pKernel->GetContactStore();
  const std::vector<TSmsRecipient> recipients = PlanSmsRecipients(
      strNumbers, strNames, ListSeparator(), [&](const CString& strNumber, CString& strName, bool& bAmbiguous) {
        int32_t nKind = 0;
        return contacts.FindByNumber(strNumber, nCountry, strName, nKind, bAmbiguous, true);
      });
  // The sender chosen by the user counts only where the operator allows
  // custom caller IDs; otherwise the account's default sender is used.
  const bool bOwnSender = !strOriginator.IsEmpty() && m_pKernel->GetWebConfig().GetAllowCustomCallerId();
  bool bResult = false;
  for (const TSmsRecipient& recipient : recipients) {
    auto pSms = std::make_unique<CSmsMessage>(m_services.pCallKernel);
    pSms->SetDestinationIsContact(recipient.bKnownContact);
    pSms->SetOtherPartyNumber(recipient.strNumber);
    pSms->SetOtherPartyName(recipient.strName);
    if (bOwnSender) pSms->SetSenderId(strOriginator);
    pSms->SetCountry(uint32_t(nCountry));
    if (pOptions && pOptions->bSchedule) pSms->SetTimeToSend(pOptions->schedule);
    if (pOptions && pOptions->bVcard)
      pSms->SetVcard(pOptions->vcard);
    else
      pSms->SetMessage(strText);
    // The history keeps every SMS sent; its state there tells how it went.
    bResult = m_services.pMessages->SendSms(std::move(pSms)) != nullptr;
  }
  ShowPagesHistoryAdditions();
  return bResult;
}
