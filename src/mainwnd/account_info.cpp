/*
 * Keeps the last account information and spreads it over the main window: credits text, currency,
 * free-trial mode, low-credit notice, banner and start-page balance. OnAccountInfo copies the
 * elements that are present into m_info and, when a balance came, drives the window from it. The
 * banner goes through the two UpdateBanner overloads into BuildBannerUrl, so m_info has to be
 * filled before it is built. Clear drops only the flags; the values behind them remain until
 * overwritten.
 */
#include "mainwnd/account_info.h"

CString BuildBannerUrl(const CString& strClientUrl, const TBannerQuery& query) {
  CString strParts;
  auto add = [&strParts](const CString& strPart) {
    if (!strParts.IsEmpty()) strParts += "&";
    strParts += strPart;
  };
  CString strPart;
  if (query.pUserName && !query.pUserName->IsEmpty()) add("username=" + *query.pUserName);
  if (query.pLanguageId) {
    strPart.Format("language=%d", int(*query.pLanguageId));
    add(strPart);
  }
  if (query.pCurrency && !query.pCurrency->IsEmpty()) add("curcy=" + *query.pCurrency);
  if (query.pAmount) {
    // The amount goes out in its stored unit and sign, so a credit of 5.00, held as -500000,
    // becomes "balance=-500000".
    strPart.Format("balance=%d", int(int32_t(uint32_t(uint64_t(*query.pAmount)))));
    add(strPart);
  }
  if (query.pCondition) {
    strPart.Format("condition=%c", char(*query.pCondition));
    add(strPart);
  }
  if (query.pNumber && !query.pNumber->IsEmpty()) add("pstnnumber=" + *query.pNumber);
  return strClientUrl + "/banner/banner.aspx?" + strParts;
}

void CAccountInfo::Clear() {
  m_info.bHasBonus = m_info.bHasBalance = m_info.bHasFreeDays = m_info.bHasVoucher = false;
}

void CAccountInfo::UpdateBanner(const TBannerQuery& query) {
  if (m_window.IsExiting()) return;
  m_window.NavigateBanner(BuildBannerUrl(m_window.GetClientUrl(), query));
}

void CAccountInfo::UpdateBanner(const CString* pUserName, const CString* pNumber) {
  const uint32_t nLanguage = m_window.GetLanguageId();
  TBannerQuery query;
  query.pUserName = pUserName;
  query.pLanguageId = &nLanguage;
  query.pNumber = pNumber;
  // The query points into m_info and at the local language value, so it must not outlive this
  // call.
  if (m_info.bHasBalance) {
    query.pCurrency = &m_info.balance.strCurrency;
    query.pAmount = &m_info.balance.llBalance;
    query.pCondition = &m_info.balance.nCondition;
  }
  UpdateBanner(query);
}

void CAccountInfo::OnAccountInfo(const CVoipSignalingMessageV2* pMessage) {
  using M = CVoipSignalingMessageV2;
  // A null message counts as one without elements: all four flags fall to false and the start page
  // is updated without a date.
  auto has = [pMessage](M::EIeType eType) { return pMessage && pMessage->IsPresent(eType); };
  m_info.bHasFreeDays = has(M::eFreeDaysExpirationInfoV1);
  if (m_info.bHasFreeDays) m_info.freeDays = pMessage->m_ieFreeDaysExpirationInfoV1;
  m_info.bHasVoucher = has(M::eVoucherExpirationInfoV1);
  if (m_info.bHasVoucher) m_info.voucher = pMessage->m_ieVoucherExpirationInfoV1;
  m_info.bHasBonus = has(M::eBonusV1);
  if (m_info.bHasBonus) m_info.bonus = pMessage->m_ieBonusV1;
  if (has(M::eBalanceV4)) {
    const M::IEBalanceV4& balance = pMessage->m_ieBalanceV4;
    // The amount is negative while the account has credit.
    const int64_t llCredit = -balance.llBalance;
    const CString strAmount = m_window.FormatCurrencyAmount(balance.strCurrency, M::FormatBalance(balance, true));
    m_window.SetCreditsText(FormatText(m_texts, kTextCredits, strAmount.GetString()),
                            llCredit > 0 && m_window.IsCreditsElementVisible());
    m_info.bHasBalance = true;
    m_info.balance = balance;
    m_window.SetAccountCurrency(balance.strCurrency);
    // Credit clears the flag, and a later balance without credit does not set it again here.
    if (llCredit > 0) m_account.bFreeTrialSms = false;
    m_window.SetSmsFreeTrialMode(m_account.bFreeTrialSms);
    // The threshold in cents, in the amount's unit of 1/100000.
    const int64_t llThreshold = int64_t(m_window.GetLowBalanceMessageCents()) * 1000;
    const CString strSection = m_account.strUserName + "\\AutoLogon";
    // A nonzero "LowBalance" holds the notice back, and it returns to 0 once the credit reaches
    // the threshold. A setting of 50 cents gives 50 * 1000 = 50000: a credit of 49999 brings the
    // notice, 50000 resets the value, and zero or less does neither. Accounts with free days or a
    // voucher skip both steps.
    if (!m_info.bHasFreeDays && !m_info.bHasVoucher && !m_account.strUserName.IsEmpty()) {
      if (llCredit > 0 && llCredit < llThreshold) {
        if (m_profile.GetInt(strSection, "LowBalance", 0) == 0)
          m_window.SetAccountNotice(m_account.strUserName, m_texts.Load(kTextLowBalance), 1);
      } else if (llCredit >= llThreshold && m_profile.GetInt(strSection, "LowBalance", 0) != 0) {
        m_profile.SetInt(strSection, "LowBalance", 0);
      }
    }
    UpdateBanner(&m_account.ownProfile.m_strUserName, nullptr);
  } else {
    m_info.bHasBalance = false;
  }
  m_window.UpdateStartBalance(has(M::eDateTimeV1) ? &pMessage->m_ieDateTimeV1 : nullptr);
}
