#include "mainwnd/caller_id_verification.h"

#include <memory>

#include "base/textutils.h"

namespace {

constexpr uint32_t kHashDjb = 2;
constexpr uint32_t kHashElf = 3;
constexpr uint32_t kLowTimeout = 1;
constexpr uint32_t kNoticeTimeout = 14;
constexpr uint32_t kNoticeMatched = 1;
constexpr uint32_t kNoticeResult = 45;
constexpr uint32_t kOfferAfterCall = 8;
constexpr uint32_t kOfferAfterClick2Call = 9;
constexpr int32_t kWizardAfterCall = 7;
constexpr int32_t kMaxAutomaticOffers = 3;

}  // namespace

CString MakeVerificationCode(const CString& strUserName, const CString& strNumber, int nDigits) {
  const uint32_t a = ComputeStringHash(kHashDjb, strUserName);
  const uint32_t b = ComputeStringHash(kHashElf, strNumber);
  uint32_t v = (a * b) / 100000u;
  CString strCode;
  for (int i = 0; i < nDigits; ++i) {
    strCode.AppendChar(char('0' + v % 10));
    v = uint32_t(double(v) / 1.5);
  }
  return strCode;
}

CString CCallerIdVerification::MakeCode(const CString& strNumber, int nDigits) {
  m_strCode = MakeVerificationCode(m_account.strUserName, strNumber, nDigits);
  return m_strCode;
}

void CCallerIdVerification::Reset() {
  m_nRequestId = 0;
  m_bDone = false;
  m_strNumber.Empty();
  m_strCode.Empty();
  m_hAnswerWindow = nullptr;
}

void CCallerIdVerification::RequestVerification(void* hAnswerWindow, CVoipSignalingMessageV2& request,
                                                const CString& strNumber) {
  m_hAnswerWindow = hAnswerWindow;
  m_strNumber = strNumber;
  m_bDone = false;
  uint32_t nRequestId = 0;
  if (m_host.SendVerificationRequest(request, nRequestId)) m_nRequestId = uint16_t(nRequestId);
}

void CCallerIdVerification::OnVerificationAnswer(uintptr_t wParam, CVoipSignalingMessageV2* pReply) {
  std::unique_ptr<CVoipSignalingMessageV2> reply(pReply);
  if (((wParam >> 16) & 0xFFFF) != m_nRequestId) return;
  const uint32_t nKind = uint32_t(wParam & 0xFFFF);
  if (nKind == kLowTimeout) {
    m_host.PostToAnswerWindow(m_hAnswerWindow, kNoticeTimeout, 0);
    return;
  }
  if (nKind != 0 || !reply || reply->m_ieHeaderV2.nMessageType != kAnswerMessageType) return;
  using M = CVoipSignalingMessageV2;
  const bool bEndCause = reply->IsPresent(M::eEndCauseV1);
  const intptr_t nEndCause = bEndCause ? intptr_t(reply->m_ieEndCauseV1.nCause) : 0;
  const uint32_t nResult = reply->m_ieResultV1.nCode;
  switch (nResult) {
    case 1:
      m_host.CancelRequest(m_nRequestId);
      if (reply->m_ieVerificationCodeV1.strText == m_strCode) {
        m_bDone = true;
        m_host.SendToAnswerWindow(m_hAnswerWindow, kNoticeMatched, 0);
      }
      break;
    case 4:
      m_host.CancelRequest(m_nRequestId);
      m_host.SendToAnswerWindow(m_hAnswerWindow, bEndCause ? kNoticeResult : 4, nEndCause);
      break;
    case kNoticeResult: {
      // Some intermediate results keep the request pending.
      const int32_t nStep = int32_t(reply->m_ieResultV1.nDetail);
      if (nStep == -8 || nStep == -7 || nStep == -3 || nStep == -2 || nStep == -1) m_host.CancelRequest(m_nRequestId);
      m_host.SendToAnswerWindow(m_hAnswerWindow, kNoticeResult, nStep);
      break;
    }
    default:
      m_host.CancelRequest(m_nRequestId);
      m_bDone = true;
      m_host.SendToAnswerWindow(m_hAnswerWindow, bEndCause ? kNoticeResult : nResult, bEndCause ? nEndCause : 0);
      break;
  }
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
    m_profile.SetInt(strSection, "Count", nCount + 1);
    if (nKind == int32_t(kOfferAfterClick2Call))
      strNumber = GetPhoneToPhoneOrigin(m_profile, m_account.strUserName);
    nKind = kWizardAfterCall;
  }
  m_host.RunVerifyWizard(nKind, strNumber, nValue);
}
