/*
 * Turns the account's figures into the start page's lines of text, and gives the lookups for the
 * midnight timer and the account notices. BuildStartPageTexts settles the free-days line first and
 * then the credit line, where a balance wins over a voucher and having neither gives the no-credit
 * text. Texts are loaded by id through the caller's tools and filled with the values. No function
 * keeps state between calls, so changed figures show only once the lines are built again.
 */
#include "pages/start_page_texts.h"

#include <cstdlib>

namespace {

constexpr uint32_t kCreditWithBonus = 178;
constexpr uint32_t kCredit = 270;
constexpr uint32_t kHours = 385;
constexpr uint32_t kMinutes = 387;
constexpr uint32_t kNoCredit = 497;
constexpr uint32_t kFreeTimeLeft = 535;
constexpr uint32_t kDays = 539;
constexpr uint32_t kFreeTimeUnderAMinute = 568;
constexpr uint32_t kFreeDaysLeft = 607;
constexpr uint32_t kLastFreeDay = 608;
constexpr uint32_t kFreeDaysExpired = 609;
constexpr uint32_t kCreditTrialOnly = 677;

// The loaded text is a format of the string table, filled with the values.
template <class... TArgs>
CString FormatLoaded(const TStartTextTools& tools, uint32_t nId, TArgs... args) {
  CString strText;
  // The loaded text's placeholders must match the arguments in type and order, as Format cannot
  // check them; strings go in as GetString() pointers.
  strText.Format(tools.fnLoadString(nId).GetString(), args...);
  return strText;
}

// Shows only the largest unit that is not zero, plus one for the part begun: 5400 seconds is 1
// hour 30 minutes and reads as 2 hours. Zero or less gives the no-credit text.
CString VoucherText(int32_t nSecondsLeft, const TStartTextTools& tools, CString* pLog) {
  const int32_t nSeconds = nSecondsLeft < 0 ? 0 : nSecondsLeft;
  const int32_t nDays = nSeconds / 86400;
  const int32_t nHours = nSeconds / 3600 % 24;
  const int32_t nMinutes = nSeconds / 60 % 60;
  const int32_t nRest = nSeconds % 60;
  pLog->Format("%d days %02d:%02d:%02d", nDays, nHours, nMinutes, nRest);
  if (nDays >= 1) return FormatLoaded(tools, kFreeTimeLeft, nDays + 1, tools.fnLoadString(kDays).GetString());
  if (nHours >= 1) return FormatLoaded(tools, kFreeTimeLeft, nHours + 1, tools.fnLoadString(kHours).GetString());
  if (nMinutes >= 1)
    return FormatLoaded(tools, kFreeTimeLeft, nMinutes + 1, tools.fnLoadString(kMinutes).GetString());
  if (nRest >= 1) return tools.fnLoadString(kFreeTimeUnderAMinute);
  return tools.fnLoadString(kNoCredit);
}

}  // namespace

CString FormatCreditAmount(int64_t nBalance) {
  const int64_t nCredit = -nBalance;
  const int32_t nUnits = int32_t(std::llabs(nCredit / 100000));
  // For 1234560, / 1000 gives 1234 and % 100 leaves 34. The remainder of a negative credit is
  // negative, hence llabs; the sign is printed apart, so it survives zero units.
  const int32_t nHundredths = int32_t(std::llabs(nCredit / 1000 % 100));
  CString strText;
  strText.Format("%s%d.%02d", nCredit < 0 ? "-" : "", nUnits, nHundredths);
  return strText;
}

TStartPageTexts BuildStartPageTexts(const TStartAccountFigures& figures, const TStartTextTools& tools) {
  TStartPageTexts texts;
  if (figures.bFreeDays && figures.nDaysLeft >= 1) {
    texts.strExpiry = figures.nDaysLeft == 1 ? tools.fnLoadString(kLastFreeDay)
                                             : FormatLoaded(tools, kFreeDaysLeft, int(figures.nDaysLeft));
    texts.nFreeDays = figures.nDaysLeft;
    texts.bCountDownDays = true;
  } else if (figures.bFreeDays) {
    texts.strExpiry = tools.fnLoadString(kFreeDaysExpired);
  }

  if (figures.bBalance) {
    const CString strMoney = tools.fnFormatCurrency(figures.strCurrency, FormatCreditAmount(figures.nBalance));
    uint32_t nFormat = kCreditTrialOnly;
    if (figures.nBalance != 0 || figures.bFreeDays)
      nFormat = kCredit;
    else if (tools.bBonusEnabled && figures.bBonus && (figures.bBonusFlag1 || figures.bBonusFlag2))
      nFormat = kCreditWithBonus;
    texts.strCredit = FormatLoaded(tools, nFormat, strMoney.GetString());
  } else if (figures.bVoucher) {
    // The voucher drops the free-days line, but nFreeDays and bCountDownDays stay as set above.
    texts.strExpiry.Empty();
    texts.strCredit = VoucherText(figures.nVoucherSecondsLeft, tools, &texts.strVoucherLog);
    texts.bCountDownVoucher = true;
  } else {
    texts.strCredit = tools.fnLoadString(kNoCredit);
  }
  return texts;
}

uint32_t MillisecondsToServerMidnight(int nHour, int nMinute, int nSecond) {
  // 12:00:00 gives 39600 + 3540 + 59 = 43199 seconds; 23:59:59 gives 0.
  const int nSeconds = (23 - nHour) * 3600 + (59 - nMinute) * 60 + (59 - nSecond);
  return nSeconds > 0 ? uint32_t(nSeconds) * 1000 : 0;
}

namespace {
// The position is the action number, so the order must stay.
const char* const kAutoLogonValues[] = {
    nullptr,
    "LowBalance",
    "MaxFreeCalls",
    "DestinationNotFreeCall",
    "BalanceTooLowCall",
    "FreeTimeLimitReachedCall",
    "TestTimeLimitReachedCall",
    "MaxFreeTrialCallsReachedCall",
    "DestinationNotFreeClick2Call",
    "BalanceTooLowClick2Call",
    "FreeTimeLimitReachedClick2Call",
    "TestTimeLimitReachedClick2Call",
    "MaxFreeTrialCallsReachedClick2Call",
};
}  // namespace

const char* AutoLogonValueName(int32_t nAction) {
  if (nAction < 0 || nAction >= int32_t(sizeof(kAutoLogonValues) / sizeof(kAutoLogonValues[0]))) return nullptr;
  return kAutoLogonValues[nAction];
}

bool IsAutoLogonNoticeOnce(int32_t nAction) { return nAction == 1 || nAction == 2; }
