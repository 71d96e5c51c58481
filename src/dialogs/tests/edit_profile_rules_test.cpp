/*
 * These tests check the decisions behind the profile dialog without opening a window. Each works
 * on two inputs: the stored profile, which knows what has been verified, and the edited data,
 * which holds what the fields show now. Comparing the two decides which numbers keep their mark,
 * which may be verified and which caller ID is chosen.
 */
#include "dialogs/edit_profile_rules.h"

#include <gtest/gtest.h>

namespace {

// Two verified numbers and one unverified number; the fourth stays empty for the cases that need
// an empty row.
CContact OwnProfile() {
  CContact own;
  own.m_astrNumbers[0] = "+4917012345";
  own.m_anNumberTypes[0] = eNumberMobile;
  own.m_abVerified[0] = 1;
  own.m_astrNumbers[1] = "+4930123456";
  own.m_anNumberTypes[1] = eNumberHome;
  own.m_abVerified[1] = 1;
  own.m_astrNumbers[2] = "+4940999";
  own.m_anNumberTypes[2] = eNumberOffice;
  return own;
}

// Starts as an unedited copy, so that any difference from the profile is one the test makes
// itself.
TEditProfileData Edited(const CContact& own) {
  TEditProfileData data;
  for (int i = 0; i < kContactNumbers; ++i) {
    data.profile.astrNumbers[i] = own.m_astrNumbers[i];
    data.profile.anNumberTypes[i] = own.m_anNumberTypes[i];
  }
  return data;
}

TEST(EditProfileRules, VerifiedNumbersAndTheCallerIdChoice) {
  const CContact own = OwnProfile();
  TEditProfileData data = Edited(own);
  data.strCallerId = "+4930123456";
  TCallerIdView view = ComputeCallerIdView(data, own, true);
  EXPECT_TRUE(view.rows[0].bVerified);
  EXPECT_TRUE(view.rows[1].bVerified);
  EXPECT_FALSE(view.rows[2].bVerified);
  EXPECT_TRUE(view.rows[2].bOfferVerify);
  EXPECT_FALSE(view.rows[3].bOfferVerify) << "an empty number offers nothing";
  // The choice is the row's index counted from 0: the caller ID equals the second number.
  EXPECT_EQ(view.nChoice, 1);

  // A changed type loses the mark and offers verification again.
  data.profile.anNumberTypes[1] = eNumberOffice;
  // The number is still the verified one and only its type went from home to office, so a mark
  // holds for number and type together.
  view = ComputeCallerIdView(data, own, true);
  EXPECT_FALSE(view.rows[1].bVerified);
  EXPECT_TRUE(view.rows[1].bOfferVerify);
  // A number without a type offers nothing.
  data.profile.anNumberTypes[2] = 0;
  EXPECT_FALSE(ComputeCallerIdView(data, own, true).rows[2].bOfferVerify);

  // Cases for a caller ID that matches no number in the profile, where the result falls to the
  // incoming number or to none.
  struct TCase {
    const char* pszVoipIn;
    bool bWithheld;
    bool bAllow;
    int nChoice;
  };
  const TCase cases[] = {
      {"+3185000", false, true, kCallerIdVoipIn},
      {"", false, true, kCallerIdNone},
      {"+3185000", true, true, kCallerIdNone},
      {"+3185000", false, false, kCallerIdNone},
  };
  for (const TCase& c : cases) {
    // Belongs to no row, so no number can be chosen and the other three inputs decide.
    data.strCallerId = "+999";
    data.strVoipIn = c.pszVoipIn;
    data.bCallerIdWithheld = c.bWithheld;
    // The incoming number is chosen only if there is one, the caller ID isn't withheld and the
    // last argument is true. Each later row breaks one of these conditions and gives none.
    EXPECT_EQ(ComputeCallerIdView(data, own, c.bAllow).nChoice, c.nChoice) << c.pszVoipIn << c.bWithheld << c.bAllow;
  }
}

TEST(EditProfileRules, CallerIdOfAChoice) {
  TEditProfileData data;
  data.profile.astrNumbers[3] = "+4917000";
  data.strVoipIn = "+3185000";
  // Index 3 is the fourth number. Row choices are plain indexes, while the incoming number and
  // "none" have constants of their own.
  EXPECT_EQ(CallerIdForChoice(3, data, "presentation restricted"), "+4917000");
  EXPECT_EQ(CallerIdForChoice(kCallerIdVoipIn, data, "presentation restricted"), "+3185000");
  // The text for no caller ID comes from the caller and is returned as it is.
  EXPECT_EQ(CallerIdForChoice(kCallerIdNone, data, "presentation restricted"), "presentation restricted");
}

TEST(EditProfileRules, NumbersDifferAndSmallRules) {
  const CContact own = OwnProfile();
  TEditProfileData data = Edited(own);
  EXPECT_FALSE(NumbersDifferFromProfile(data.profile, own));
  // The numbers stay the same, so a changed type alone counts as a difference.
  data.profile.anNumberTypes[0] = eNumberHome;
  EXPECT_TRUE(NumbersDifferFromProfile(data.profile, own));
  // A mobile number gets mode 1 and a home number mode 2, the mode the dialog test sees for an
  // office number.
  EXPECT_EQ(VerifyWizardMode(eNumberMobile), 1);
  EXPECT_EQ(VerifyWizardMode(eNumberHome), 2);
  EXPECT_EQ(SexFromGenderText("Male", "Male", "Female"), 1);
  EXPECT_EQ(SexFromGenderText("Female", "Male", "Female"), 2);
  // A text that matches neither gender word gives 0, so an empty field is accepted as unspecified.
  EXPECT_EQ(SexFromGenderText("", "Male", "Female"), 0);
}

}  // namespace

TEST(EditProfileRules, AMobileMarkMentionsSms) {
  EXPECT_EQ(VerifiedMarkTip(eNumberMobile), 812u);
  // A number without a type gets the same tip as home, office and VoIP numbers; only the mobile
  // type is singled out.
  for (uint32_t nType : {0u, uint32_t(eNumberHome), uint32_t(eNumberOffice), uint32_t(eNumberVoip)})
    EXPECT_EQ(VerifiedMarkTip(nType), 745u) << nType;
}
