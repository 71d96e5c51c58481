// The account's state as the server's account information gives it: the
// credit shown in the main window, the SMS page's free-trial mode, a
// one-time notice when the credit runs low, and the operator's banner,
// whose address carries the account's values as query parameters.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/profile.h"
#include "mainwnd/texts.h"
#include "signalling/message.h"

// What the last account information held.
struct TAccountInfo {
  bool bHasBonus = false;
  CVoipSignalingMessageV2::IEBonusV1 bonus;
  bool bHasBalance = false;
  CVoipSignalingMessageV2::IEBalanceV4 balance;
  bool bHasFreeDays = false;
  CVoipSignalingMessageV2::IEFreeDaysExpirationInfoV1 freeDays;
  bool bHasVoucher = false;
  CVoipSignalingMessageV2::IEVoucherExpirationInfoV1 voucher;
};

class IAccountInfoWindow {
 public:
  virtual ~IAccountInfoWindow() = default;
  // The credits text, shown or left as it is.
  virtual void SetCreditsText(const CString& strText, bool bShow) = 0;
  virtual bool IsCreditsElementVisible() = 0;
  // The amount text in the currency's form.
  virtual CString FormatCurrencyAmount(const CString& strCurrency, const CString& strAmount) = 0;
  virtual void SetAccountCurrency(const CString& strCurrency) = 0;
  virtual void SetSmsFreeTrialMode(bool bFreeTrial) = 0;
  virtual void SetAccountNotice(const CString& strUserName, const CString& strText, int32_t nKind) = 0;
  // The start page's balance line, with the account's date when given.
  virtual void UpdateStartBalance(const CVoipSignalingMessageV2::TDateTime* pDate) = 0;
  virtual int32_t GetLowBalanceMessageCents() = 0;
  // The language of the current translation.
  virtual uint32_t GetLanguageId() = 0;
  // True while the program runs its exit sequence.
  virtual bool IsExiting() = 0;
  // The operator's client web server, and the skin's banner browsers
  // (none: the skin has no banner).
  virtual CString GetClientUrl() = 0;
  virtual bool NavigateBanner(const CString& strUrl) = 0;
};

// The banner's parameters; each is left out when not given.
struct TBannerQuery {
  const CString* pUserName = nullptr;
  const uint32_t* pLanguageId = nullptr;
  const CString* pCurrency = nullptr;
  const int64_t* pAmount = nullptr;
  const uint8_t* pCondition = nullptr;
  const CString* pNumber = nullptr;
};

// The banner's address: the client web server, "/banner/banner.aspx?" and
// the parameters joined by "&".
CString BuildBannerUrl(const CString& strClientUrl, const TBannerQuery& query);

class CAccountInfo {
 public:
  static constexpr uint32_t kTextCredits = 815;
  static constexpr uint32_t kTextLowBalance = 767;

  CAccountInfo(TAccountState& account, IAccountInfoWindow& window, IProfile& profile, ITexts& texts)
      : m_account(account), m_window(window), m_profile(profile), m_texts(texts) {}

  // The account information message, or none.
  void OnAccountInfo(const CVoipSignalingMessageV2* pMessage);
  // The four flags go at log-off.
  void Clear();
  const TAccountInfo& Info() const { return m_info; }

  // The banner with the user and the language, and the account's values
  // when known, and the first digits of a called number when given.
  void UpdateBanner(const CString* pUserName, const CString* pNumber);
  void UpdateBanner(const TBannerQuery& query);

 private:
  TAccountState& m_account;
  IAccountInfoWindow& m_window;
  IProfile& m_profile;
  ITexts& m_texts;
  TAccountInfo m_info;
};
