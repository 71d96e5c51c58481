/*
 * Maps a key code to its effect on the dial box, with one function for virtual keys and one for
 * the API's character codes, and gives eDialKeyNone for a key it does not know.
 */
#include "mainwnd/dial_keys.h"

namespace {
TDialKey Make(EDialKeyAction eAction, char cChar, char cTone) {
  TDialKey key;
  key.eAction = eAction;
  key.cChar = cChar;
  key.cTone = cTone;
  return key;
}
}  // namespace

TDialKey KeyboardDialKey(uint32_t nVirtualKey, bool bShift) {
  if (nVirtualKey == 0x08) return Make(eDialKeyBackspace, 0, '-');
  if (nVirtualKey == 0x0D) return Make(eDialKeyOffHook, 0, 0);
  if (nVirtualKey == 0x1B) return Make(eDialKeyOnHook, 0, 0);
  if (nVirtualKey == 0x2A || nVirtualKey == 0x6A) return Make(eDialKeyCharacter, '*', '*');
  int nDigit = -1;
  if (nVirtualKey >= 0x30 && nVirtualKey <= 0x39) nDigit = int(nVirtualKey - 0x30);
  if (nVirtualKey >= 0x60 && nVirtualKey <= 0x69) nDigit = int(nVirtualKey - 0x60);
  if (nDigit < 0) return TDialKey();
  // Shift turns 3 into # and 8 into *; the other digits ignore it.
  if (bShift && nDigit == 3) return Make(eDialKeyCharacter, '#', '#');
  if (bShift && nDigit == 8) return Make(eDialKeyCharacter, '*', '*');
  const char c = char('0' + nDigit);
  return Make(eDialKeyCharacter, c, c);
}

// The same number can mean different keys in the two functions: 0x61 is keypad 1 for the keyboard,
// but the letter a here.
TDialKey ApiDialKey(uint32_t nKey) {
  if (nKey == 8 || nKey == '.') return Make(eDialKeyBackspace, 0, nKey == 8 ? '-' : 0);
  if (nKey == 13) return Make(eDialKeyOffHook, 0, 0);
  if (nKey == 27) return Make(eDialKeyOnHook, 0, 0);
  if (nKey == '*') return Make(eDialKeyCharacter, '*', '*');
  if (nKey >= '0' && nKey <= '9') return Make(eDialKeyCharacter, char(nKey), char(nKey));
  // Letters enter the dial box without a tone.
  if ((nKey >= 'a' && nKey <= 'z') || (nKey >= 'A' && nKey <= 'Z')) return Make(eDialKeyCharacter, char(nKey), 0);
  return TDialKey();
}
