// The edit-profile dialog's rules without the window: which numbers count
// as verified and so may be the caller ID, which of them offer "Verify
// now!", the caller ID the radio choice means, whether the numbers differ
// from the stored profile, and the gender read back from its list.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"

// What the dialog edits: the profile fields the opener takes back, and
// what it shows beside them.
struct TEditProfileData {
  TProfileRecord profile;
  CString strUserName;
  CString strVoipIn;       // the incoming number, with its leading "+"
  CString strCallerId;     // the caller ID for calls and SMS
  CString strMyPicture;    // the own display picture's name
  bool bCallerIdWithheld = false;
};

// The radio choices beside the five numbers.
constexpr int kCallerIdVoipIn = 5;
constexpr int kCallerIdNone = 6;

struct TCallerIdRow {
  bool bVerified = false;    // the mark shows and the radio button is enabled
  bool bOfferVerify = false; // "Verify now!" shows and is enabled
};

struct TCallerIdView {
  TCallerIdRow rows[kContactNumbers];
  int nChoice = kCallerIdNone;
};

// The rows and the choice for the numbers as edited. A number is verified
// when the stored profile lists it as verified with the same type in its
// place, and it has a type; the choice is the verified number equal to the
// caller ID, else the VoIP-in number unless there is none or the caller ID
// is withheld, else none. Without custom caller IDs the choice is none.
TCallerIdView ComputeCallerIdView(const TEditProfileData& data, const CContact& ownProfile, bool bAllowCustom);

// The caller ID the choice means; strRestricted for "No Caller ID".
CString CallerIdForChoice(int nChoice, const TEditProfileData& data, const CString& strRestricted);

// True when a number or a type differs from the stored profile's.
bool NumbersDifferFromProfile(const TProfileRecord& profile, const CContact& ownProfile);

// The verification wizard's mode: a code by SMS for a mobile, else a call.
inline int VerifyWizardMode(uint32_t nType) { return nType == eNumberMobile ? 1 : 2; }

// 1 for the male text, 2 for the female one, else 0.
int32_t SexFromGenderText(const CString& strText, const CString& strMale, const CString& strFemale);

// The tool tip of a verified number's mark: a mobile number (type 3) may be
// the caller ID for SMS too, others only for calls. The string's id.
uint32_t VerifiedMarkTip(uint32_t nNumberType);
