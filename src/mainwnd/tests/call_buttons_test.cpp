#include "mainwnd/call_buttons.h"

#include <gtest/gtest.h>

namespace {

// Rows written as a text: one letter a row, 'a' active, 'i' idle (held or
// set up), upper case when selected.
std::vector<TCallButtonRow> Rows(const char* pszRows) {
  std::vector<TCallButtonRow> rows;
  for (const char* p = pszRows; *p; ++p) rows.push_back({*p == 'a' || *p == 'A', *p == 'A' || *p == 'I'});
  return rows;
}

TEST(CallButtons, CallButtonNeedsSomethingToCallOrARingingCall) {
  const struct {
    bool bLoggedOn, bRinging, bGuardOver, bDialText, bContact, bExpected;
  } cases[] = {
      {true, false, true, true, false, true},
      {true, false, true, false, true, true},
      {true, false, true, false, false, false},   // nothing to call
      {true, false, false, true, false, false},   // within 2 s of the last press
      {false, false, true, true, true, false},    // not logged on
      {false, true, false, false, false, true},   // a ringing call is answered by it
  };
  for (const auto& c : cases) {
    TCallButtonFacts facts;
    facts.bLoggedOn = c.bLoggedOn;
    facts.bInboundRinging = c.bRinging;
    facts.bPressGuardOver = c.bGuardOver;
    facts.bDialText = c.bDialText;
    facts.bCallableContactSelected = c.bContact;
    EXPECT_EQ(c.bExpected, DecideCallButtons(facts).bCall)
        << c.bLoggedOn << c.bRinging << c.bGuardOver << c.bDialText << c.bContact;
  }
}

TEST(CallButtons, HangUpFollowsTheSelectionOnceSeveralRowsShow) {
  const struct {
    bool bLoggedOn, bRinging;
    const char* pszRows;
    bool bExpected;
  } cases[] = {
      {true, false, "", false},
      {true, true, "", true},
      {true, false, "a", true},
      {true, false, "i", false},
      {true, true, "i", true},
      {false, true, "a", false},  // never while logged off
      {true, false, "ia", true},  // none selected: any active row
      {true, false, "ii", false},
      {true, false, "Ia", false},  // the selected row is held
      {true, true, "Ia", false},   // the selection replaces the ringing call
      {true, false, "iA", true},
      {true, false, "IAi", true},  // several selected: any of them active
      {true, false, "IIa", false},
  };
  for (const auto& c : cases) {
    TCallButtonFacts facts;
    facts.bLoggedOn = c.bLoggedOn;
    facts.bInboundRinging = c.bRinging;
    facts.rows = Rows(c.pszRows);
    EXPECT_EQ(c.bExpected, DecideCallButtons(facts).bHangUp) << c.bLoggedOn << c.bRinging << " " << c.pszRows;
  }
}

}  // namespace
