#include "app/about_keys.h"

namespace {

// The access word is assembled from its character codes so that it does
// not stand in the executable as plain text.
CString AccessWord() {
  static const unsigned char kCodes[9] = {100, 101, 118, 101, 108, 111, 112, 101, 114};
  CString word;
  for (unsigned char code : kCodes) word += char(code);
  return word;
}

}  // namespace

EAboutAction MatchAboutSequence(const CString& strTyped, const CString& strProductName) {
  if (strTyped.CompareNoCase(AccessWord()) == 0) return EAboutAction::kAccessWord;
  if (strTyped.CompareNoCase(strProductName) == 0) return EAboutAction::kShowChecksum;
  if (strTyped.CompareNoCase("crash" + strProductName) == 0) return EAboutAction::kCrash;
  if (strTyped.CompareNoCase("mail" + strProductName) == 0) return EAboutAction::kMailTest;
  return EAboutAction::kNone;
}
