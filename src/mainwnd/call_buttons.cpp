#include "mainwnd/call_buttons.h"

TCallButtonStates DecideCallButtons(const TCallButtonFacts& facts) {
  TCallButtonStates states;
  states.bCall = facts.bInboundRinging ||
                 (facts.bPressGuardOver && facts.bLoggedOn && (facts.bDialText || facts.bCallableContactSelected));
  if (!facts.bLoggedOn) return states;
  states.bHangUp = facts.bInboundRinging;
  if (facts.rows.size() == 1) {
    states.bHangUp = states.bHangUp || facts.rows[0].bActive;
  } else if (facts.rows.size() > 1) {
    // With several rows the selection decides alone: a selected active row,
    // or any active row when none is selected.
    bool bAnySelected = false, bSelectedActive = false, bAnyActive = false;
    for (const TCallButtonRow& row : facts.rows) {
      bAnyActive = bAnyActive || row.bActive;
      bAnySelected = bAnySelected || row.bSelected;
      bSelectedActive = bSelectedActive || (row.bSelected && row.bActive);
    }
    states.bHangUp = bAnySelected ? bSelectedActive : bAnyActive;
  }
  return states;
}
