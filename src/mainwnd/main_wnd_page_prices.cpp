// The pages' prices and own numbers: the contacts, direct call and SMS
// pages ask the server what a call or a message will cost with the user's
// own country and origin, and the SMS and direct call pages offer the own
// profile's numbers as senders.
#include <winsock2.h>

#include <vector>

#include "kernel/kernel.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"

namespace {

// The server's destination kinds of a price request.
constexpr uint32_t kPhoneToPhoneCharge = 4;
constexpr uint32_t kSmsCharge = 6;
constexpr uint32_t kMobileNumber = 3;

}  // namespace

// Whether a contact holds the number in the own country's form: the
// server prices the destinations of known contacts apart.
bool CPhonaroDlg::IsContactNumber(const CString& strNumber, bool bWantUserName) {
  if (!m_pKernel || !m_pCallParts) return false;
  CString strName;
  int32_t nKind = 0;
  bool bAmbiguous = false;
  return m_pKernel->GetContactStore().FindByNumber(strNumber, m_pCallParts->Account().ownProfile.m_nCountry, strName,
                                                   nKind, bAmbiguous, bWantUserName);
}

void CPhonaroDlg::BindPagePriceServices(TMainWindowPageServices& services) {
  auto own = [this]() -> const CContact* { return m_pCallParts ? &m_pCallParts->Account().ownProfile : nullptr; };
  // A number on the contacts page is a contact's: the origin is the own
  // number of phone-to-phone calls for their icon, else the user name.
  services.contacts.fnRequestChargeInfo = [this, own](HWND hWindow, UINT nMessage, uint32_t& nRequestId, int32_t nKind,
                                                      const CString& strNumber) {
    const CContact* pOwn = own();
    if (!m_pKernel || !pOwn) return;
    const CString strOrigin = uint32_t(nKind) == kPhoneToPhoneCharge
                                  ? GetPhoneToPhoneOrigin(*m_pCallParts, m_pCallParts->Account().strUserName)
                                  : pOwn->m_strUserName;
    m_pKernel->RequestChargeInfo(hWindow, nMessage, nRequestId, uint32_t(nKind), uint32_t(pOwn->m_nCountry), strOrigin,
                                 strNumber, true);
  };
  services.directCall.fnRequestChargeInfo = [this, own](HWND hWindow, UINT nMessage, uint32_t& nRequestId,
                                                        const CString& strCallerId, const CString& strDestination) {
    const CContact* pOwn = own();
    if (!m_pKernel || !pOwn) return;
    m_pKernel->RequestChargeInfo(hWindow, nMessage, nRequestId, kPhoneToPhoneCharge, uint32_t(pOwn->m_nCountry),
                                 strCallerId, strDestination, IsContactNumber(strDestination, true));
  };
  services.sms.fnRequestChargeInfo = [this, own](HWND hWindow, UINT nMessage, uint32_t& nRequestId,
                                                 const CString& strSender, const CString& strRecipient) {
    const CContact* pOwn = own();
    if (!m_pKernel || !pOwn) return;
    m_pKernel->RequestChargeInfo(hWindow, nMessage, nRequestId, kSmsCharge, uint32_t(pOwn->m_nCountry), strSender,
                                 strRecipient, IsContactNumber(strRecipient, false));
  };

  // The own profile's numbers.
  services.sms.fnOwnMobileNumbers = [own] {
    std::vector<CString> numbers;
    if (const CContact* pOwn = own())
      for (int i = 0; i < kContactNumbers; ++i)
        if (pOwn->m_anNumberTypes[i] == kMobileNumber && !pOwn->m_astrNumbers[i].IsEmpty())
          numbers.push_back(pOwn->m_astrNumbers[i]);
    return numbers;
  };
  services.sms.fnVerifiedMobileNumber = [own] {
    CString strNumber;
    const CContact* pOwn = own();
    return pOwn && pOwn->GetVerifiedMobileNumber(strNumber) ? strNumber : CString();
  };
  auto isVerified = [own](const CString& strNumber) {
    const CContact* pOwn = own();
    return pOwn && pOwn->MatchesVerifiedNumber(strNumber);
  };
  services.sms.fnIsVerifiedNumber = isVerified;
  services.directCall.fnVerifiedOwnNumbers = [own, isVerified] {
    std::vector<CString> numbers;
    if (const CContact* pOwn = own())
      for (int i = 0; i < kContactNumbers; ++i)
        if (!pOwn->m_astrNumbers[i].IsEmpty() && isVerified(pOwn->m_astrNumbers[i]))
          numbers.push_back(pOwn->m_astrNumbers[i]);
    return numbers;
  };
  services.directCall.fnVerifiedNumber = [own] {
    CString strNumber;
    const CContact* pOwn = own();
    return pOwn && pOwn->GetVerifiedNumber(strNumber) ? strNumber : CString();
  };
}
