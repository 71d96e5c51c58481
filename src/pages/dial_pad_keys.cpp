/*
 * Turns a dial pad control id into its character by offset arithmetic, without a table.
 */
#include "pages/dial_pad_keys.h"

CString GetDialPadKeyText(unsigned nControlId) {
  if (nControlId < kDialPadFirstKey || nControlId > kDialPadLastKey) return CString();
  const unsigned nIndex = nControlId - kDialPadFirstKey;
  if (nIndex == 10) return "*";
  if (nIndex == 11) return "#";
  return CString(char('0' + nIndex), 1);
}
