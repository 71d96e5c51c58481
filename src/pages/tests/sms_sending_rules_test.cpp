/*
 * Checks the decisions around sending an SMS that need no window: how long the text may be,
 * whether a scheduled moment has passed, how a sender number fits into the user's profile, and
 * which contacts a sent message counts for. The first three work on plain values. The last uses a
 * contact store filled by the fixture, whose file system and clock are in memory so that results
 * do not depend on the machine.
 */
#include <gtest/gtest.h>

#include "afx/afxmt.h"
#include "kernel/contact.h"
#include "kernel/contact_store.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "pages/sms_sending_rules.h"

namespace {

// The 40 characters are taken off only when both flags are set: 160 - 40 = 120.
TEST(SmsSending, TextLimit) {
  EXPECT_EQ(160, GetSmsTextLimit(false, true, 40));
  EXPECT_EQ(160, GetSmsTextLimit(true, false, 40));
  EXPECT_EQ(120, GetSmsTextLimit(true, true, 40));
}

// Seconds do not count: at 11:46:30 a pick of 11:46:00 still passes, as the comparison stops at
// the minute.
TEST(SmsSending, ScheduleInThePast) {
  const TSmsMoment now = {2026, 12, 13, 11, 46, 30};
  struct {
    TSmsMoment picked;
    bool bPast;
  } const cases[] = {
      {{2026, 12, 13, 11, 46, 0}, false},  // the current minute passes
      {{2026, 12, 13, 11, 45, 0}, true},   // one minute earlier does not
      {{2026, 12, 12, 23, 59, 0}, true},
      {{2027, 1, 1, 0, 0, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bPast, IsScheduleInPast(c.picked, now)) << c.picked.nMinute;
}

// The plan depends on where the number is found. Slot 1 already holds it as type 3, so nothing
// changes; slot 0 holds it as type 2, so that slot is to be marked; an unknown number goes to the
// first empty slot, here 2.
TEST(SmsSending, SenderVerificationPlan) {
  CContact profile;
  profile.m_astrNumbers[0] = "+4930111";
  profile.m_anNumberTypes[0] = 2;
  profile.m_astrNumbers[1] = "+49170222";
  profile.m_anNumberTypes[1] = 3;
  TSenderVerification plan = PlanSenderVerification(profile, "+49170222");
  EXPECT_EQ(TSenderVerification::eAsIs, plan.eAction);
  plan = PlanSenderVerification(profile, "04930111");  // leading "+" and "0" do not count
  EXPECT_EQ(TSenderVerification::eMarkMobile, plan.eAction);
  EXPECT_EQ(0, plan.nSlot);
  plan = PlanSenderVerification(profile, "+49171333");
  EXPECT_EQ(TSenderVerification::eAddMobile, plan.eAction);
  EXPECT_EQ(2, plan.nSlot);
  // Fills the remaining slots with distinct numbers, "+4940222" for slot 2, so that no empty one
  // is left for the new number.
  for (int i = 2; i < kContactNumbers; ++i) profile.m_astrNumbers[i] = "+4940" + CString(char('0' + i), 3);
  EXPECT_EQ(TSenderVerification::eProfileFull, PlanSenderVerification(profile, "+49171333").eAction);
}

// A contact store of four contacts with mobile numbers, two of whom
// share theirs.
class SmsSendingStore : public ::testing::Test {
 protected:
  SmsSendingStore() {
    add("ann", eContactUser, "+4917011111");
    add("Bob Phone", eContactPhone, "+4917022222");
    add("twin1", eContactPhone, "+4917033333");
    add("twin2", eContactPhone, "+4917033333");
  }
  // Each contact gets a single number of type 3 and country 276, the same country that the tests
  // pass in or set on their own contact.
  void add(const char* pszName, EContactKind eKind, const char* pszNumber) {
    CContact* pContact = new CContact;
    pContact->m_strUserName = pszName;
    pContact->m_eKind = eKind;
    pContact->m_nCountry = 276;
    pContact->m_astrNumbers[0] = pszNumber;
    pContact->m_anNumberTypes[0] = 3;
    m_store.AddContact(pContact);
  }

  // The order of these members matters: m_services holds pointers to the files and the clock, and
  // m_store is built from the lock and the services, so it comes last and is destroyed first.
  CMutex m_lock;
  Zel::Calls::CMemoryFileSystem m_files;
  Zel::Calls::CFixedZoneClock m_clock{1276603200};
  Zel::Calls::TUserFileServices m_services{[this] {
    Zel::Calls::TUserFileServices services;
    services.pFiles = &m_files;
    services.pClock = &m_clock;
    return services;
  }()};
  CContactStore m_store{&m_lock, m_services};
};

TEST_F(SmsSendingStore, UsesCountedAfterSending) {
  // Names and numbers are paired by position. The first two entries bring a name, which is used
  // even though nobody called "Nobody" is stored. The third has none, but its number belongs to
  // Bob Phone alone, so his name is used. The fourth is shared by the twins and the fifth is
  // unknown, so both stay numbers with type 0.
  const std::vector<TSmsDestinationUse> uses = CollectSmsUses(
      m_store, "ann;Nobody;;;", "+4917011111;+4917099999;+4917022222;+4917033333;+4917044444", ";", 1, 276);
  std::vector<std::string> seen;
  for (const TSmsDestinationUse& use : uses)
    seen.push_back(use.strDestination.Std() + "/" + std::to_string(use.nType));
  EXPECT_EQ((std::vector<std::string>{"ann/1", "Nobody/2", "Bob Phone/2", "+4917033333/0", "+4917044444/0"}), seen);
}

// Only a number of nobody's, and not the user's own, is offered as a new
// contact after a message to it.
TEST_F(SmsSendingStore, OfferToAddTheRecipient) {
  // Only the number of type 3 counts as the user's own here; the one of type 1 does not prevent
  // the offer.
  CContact own;
  own.m_nCountry = 276;
  own.m_astrNumbers[0] = "+4917055555";
  own.m_anNumberTypes[0] = 3;
  own.m_astrNumbers[1] = "+493066666";
  own.m_anNumberTypes[1] = 1;
  // The shared number shows a difference from the counting above: it names no single contact
  // there, yet here it counts as taken.
  const struct {
    const char* pszNumber;
    bool bOffered;
  } cases[] = {
      {"+4917044444", true},   // nobody's
      {"+493066666", true},    // the own home number is no mobile number
      {"+4917011111", false},  // ann's
      {"+4917033333", false},  // shared by two contacts
      {"+4917055555", false},  // the own mobile number
      {"private number", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.bOffered, ShouldOfferSmsRecipientAsContact(m_store, own, c.pszNumber)) << c.pszNumber;
}

}  // namespace
