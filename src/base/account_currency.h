// The currency of the account that is logged on, as the server's last
// account information gave it, and the sign a currency code is written
// with. The money texts use the account's currency when they are given no
// code of their own. Safe on any thread.
#pragma once

#include "afx/afxstr.h"

void SetAccountCurrency(const CString& strCode);
// Empty until the first balance has arrived.
CString GetAccountCurrency();

// The sign of a currency code: "EUR", "GBP" and "USD" (any case) give the
// euro sign (0x80), the pound sign (0xA3) and "$"; other codes stand for
// themselves.
CString CurrencySymbol(LPCTSTR pszCode);
