/*
 * Holds one currency code for the whole process behind a lock and maps codes to signs.
 */
#include "base/account_currency.h"

#include <mutex>
#include <string>

namespace {

std::mutex g_currencyLock;
// Characters are copied in and out, so threads share no CString buffer.
std::string g_currency;

}  // namespace

void SetAccountCurrency(const CString& strCode) {
  std::lock_guard<std::mutex> lock(g_currencyLock);
  g_currency = strCode.GetString();
}

CString GetAccountCurrency() {
  std::lock_guard<std::mutex> lock(g_currencyLock);
  return CString(g_currency.c_str());
}

CString CurrencySymbol(LPCTSTR pszCode) {
  const CString code(pszCode);
  // A single byte, the euro sign in Windows-1252.
  if (code.CompareNoCase("EUR") == 0) return CString('\x80');
  if (code.CompareNoCase("GBP") == 0) return CString('\xA3');
  if (code.CompareNoCase("USD") == 0) return "$";
  return code;
}
