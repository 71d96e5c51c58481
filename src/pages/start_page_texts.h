// The start page's account lines: the credit line, the free-days line and
// the "freedays" figure of the main window, built from the account's last
// information, and the registry names of the account notices the user was
// led to the account page for.
#pragma once

#include <cstdint>
#include <functional>

#include "afx/afxstr.h"

// What the server said of the account; the page counts down the free days
// at the server's midnight and the voucher every 30 seconds.
struct TStartAccountFigures {
  bool bFreeDays = false;
  int32_t nDaysLeft = 0;
  bool bBalance = false;
  int64_t nBalance = 0;  // 1/100000 of the currency, the credit negated
  CString strCurrency;
  bool bVoucher = false;
  int32_t nVoucherSecondsLeft = 0;
  bool bBonus = false;
  bool bBonusFlag1 = false;
  bool bBonusFlag2 = false;
};

struct TStartTextTools {
  std::function<CString(uint32_t nStringId)> fnLoadString;
  // The amount text ("12.34") in the currency's form.
  std::function<CString(const CString& strCurrency, const CString& strAmount)> fnFormatCurrency;
  bool bBonusEnabled = false;
};

struct TStartPageTexts {
  CString strCredit;
  CString strExpiry;
  int32_t nFreeDays = 0;  // the figure of the "freedays" element
  bool bCountDownDays = false;  // free days are left: the midnight timer runs
  bool bCountDownVoucher = false;  // the credit line shows the voucher's time
  CString strVoucherLog;  // the voucher's time left, for the log
};

// "12.34" for a balance of -1234560, "-0.00" for 500: whole units and
// hundredths of the credit, cut towards zero.
CString FormatCreditAmount(int64_t nBalance);

TStartPageTexts BuildStartPageTexts(const TStartAccountFigures& figures, const TStartTextTools& tools);

// Milliseconds from the server's time of day to 23:59:59 of its day.
uint32_t MillisecondsToServerMidnight(int nHour, int nMinute, int nSecond);

// The registry value of an account notice (null for none), and whether it
// is written only the first time (the low-balance and free-calls notices).
const char* AutoLogonValueName(int32_t nAction);
bool IsAutoLogonNoticeOnce(int32_t nAction);
