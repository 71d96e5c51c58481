// Which of the main window's call buttons can act: the call and
// phone-to-phone buttons (one state for both) and the hang-up button.
// Platform-free; the window gathers the facts every 500 ms and after a
// press of a call button.
#pragma once

#include <vector>

// One row of the active-calls page.
struct TCallButtonRow {
  bool bActive = false;    // the kernel counts the row's call as active
  bool bSelected = false;  // the row is selected in the page's list
};

struct TCallButtonFacts {
  bool bLoggedOn = false;
  // Some row's call rings inbound.
  bool bInboundRinging = false;
  // More than 2000 ms since the last accepted press of a call button.
  bool bPressGuardOver = false;
  bool bDialText = false;
  // The contacts page shows and its selected contact row can be called (not
  // a mail-program contact without numbers).
  bool bCallableContactSelected = false;
  std::vector<TCallButtonRow> rows;
};

struct TCallButtonStates {
  bool bCall = false;
  bool bHangUp = false;
};

TCallButtonStates DecideCallButtons(const TCallButtonFacts& facts);
