/*
 * Works out the caller ID rules from plain data, leaving the dialog to copy the answers to its
 * controls. ComputeCallerIdView turns a caller ID into a radio choice and CallerIdForChoice turns
 * a choice back into a caller ID, so the two must agree on the meaning of 0 to 6.
 */
#include "dialogs/edit_profile_rules.h"

TCallerIdView ComputeCallerIdView(const TEditProfileData& data, const CContact& ownProfile, bool bAllowCustom) {
  TCallerIdView view;
  if (!bAllowCustom) return view;
  int nChoice = -1;
  for (int i = 0; i < kContactNumbers; ++i) {
    const CString& strNumber = data.profile.astrNumbers[i];
    const uint32_t nType = data.profile.anNumberTypes[i];
    TCallerIdRow& row = view.rows[i];
    row.bVerified = !strNumber.IsEmpty() && nType != 0 && ownProfile.IsVerifiedNumber(strNumber) &&
                    ownProfile.m_anNumberTypes[i] == nType;
    // An empty number or type 0 gets neither the mark nor the button.
    row.bOfferVerify = !row.bVerified && !strNumber.IsEmpty() && nType != 0;
    // The first match wins: the same verified number in rows 1 and 3 selects row 1.
    if (row.bVerified && nChoice < 0 && strNumber == data.strCallerId) nChoice = i;
  }
  if (nChoice < 0) nChoice = data.strVoipIn.IsEmpty() || data.bCallerIdWithheld ? kCallerIdNone : kCallerIdVoipIn;
  view.nChoice = nChoice;
  return view;
}

CString CallerIdForChoice(int nChoice, const TEditProfileData& data, const CString& strRestricted) {
  if (nChoice >= 0 && nChoice < kContactNumbers) return data.profile.astrNumbers[nChoice];
  if (nChoice == kCallerIdVoipIn) return data.strVoipIn;
  return strRestricted;
}

bool NumbersDifferFromProfile(const TProfileRecord& profile, const CContact& ownProfile) {
  for (int i = 0; i < kContactNumbers; ++i) {
    if (profile.astrNumbers[i] != ownProfile.m_astrNumbers[i]) return true;
    if (profile.anNumberTypes[i] != ownProfile.m_anNumberTypes[i]) return true;
  }
  return false;
}

int32_t SexFromGenderText(const CString& strText, const CString& strMale, const CString& strFemale) {
  // The empty check matters when a text could not be loaded: a blank gender would otherwise equal
  // it and count as male.
  if (!strMale.IsEmpty() && strText == strMale) return 1;
  if (!strFemale.IsEmpty() && strText == strFemale) return 2;
  return 0;
}

uint32_t VerifiedMarkTip(uint32_t nNumberType) {
  constexpr uint32_t kVerifiedMobile = 812, kVerifiedNumber = 745;
  return nNumberType == eNumberMobile ? kVerifiedMobile : kVerifiedNumber;
}
