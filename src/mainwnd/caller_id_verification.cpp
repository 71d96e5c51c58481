/*
 * Derives the digits of the verification code and decides whether an offer to verify the own
 * number may open the wizard. Offers after a call are limited by a per-user count in the profile
 * settings, while other kinds go straight to the wizard with an empty number.
 */
#include "mainwnd/caller_id_verification.h"

#include "base/textutils.h"

namespace {

constexpr uint32_t kHashDjb = 2;
constexpr uint32_t kHashElf = 3;
constexpr uint32_t kOfferAfterCall = 8;
constexpr uint32_t kOfferAfterClick2Call = 9;
constexpr int32_t kWizardAfterCall = 7;
constexpr int32_t kMaxAutomaticOffers = 3;

}  // namespace

CString MakeVerificationCode(const CString& strUserName, const CString& strNumber, int nDigits) {
  const uint32_t a = ComputeStringHash(kHashDjb, strUserName);
  const uint32_t b = ComputeStringHash(kHashElf, strNumber);
  // The product wraps at 32 bits, so v is at most 42949. With v = 100 the loop appends 0, 6, 4 and
  // 9 as v falls to 66, 44 and 29.
  uint32_t v = (a * b) / 100000u;
  CString strCode;
  for (int i = 0; i < nDigits; ++i) {
    strCode.AppendChar(char('0' + v % 10));
    v = uint32_t(double(v) / 1.5);
  }
  return strCode;
}

void CCallerIdVerification::OnVerificationOffer(uintptr_t wParam, intptr_t lParam) {
  int32_t nKind = int32_t(wParam & 0xFFFF);
  const uint32_t nValue = uint32_t(lParam & 0xFFFF);
  CString strNumber;
  if (nKind == int32_t(kOfferAfterCall) || nKind == int32_t(kOfferAfterClick2Call)) {
    const CContact& profile = m_account.ownProfile;
    CString strVerified;
    if (profile.GetVerifiedNumber(strVerified)) return;
    bool bRoom = false;
    for (int i = 0; i < kContactNumbers; ++i) bRoom = bRoom || profile.m_astrNumbers[i].IsEmpty();
    if (!bRoom) return;
    const CString strSection = UserSection("Verification", m_account.strUserName);
    const int32_t nCount = m_profile.GetInt(strSection, "Count", 0);
    if (nCount >= kMaxAutomaticOffers) return;
    // Counted before the wizard opens, so an offer the user cancels uses up one of the three as
    // well.
    m_profile.SetInt(strSection, "Count", nCount + 1);
    if (nKind == int32_t(kOfferAfterClick2Call))
      strNumber = GetPhoneToPhoneOrigin(m_profile, m_account.strUserName);
    nKind = kWizardAfterCall;
  }
  m_host.RunVerifyWizard(nKind, strNumber, nValue);
}
