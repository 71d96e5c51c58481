// The key sequences the about box answers to. Nothing on screen names
// them: they start a few test actions for the people who support the
// program.
#pragma once

#include "afx/afxstr.h"

enum class EAboutAction {
  kNone,          // no sequence typed yet: keep collecting
  kAccessWord,    // open the team page and tell the operator
  kShowChecksum,  // the product name: show the executable's byte sum
  kCrash,         // "crash" and the product name: raise an unhandled fault
  kMailTest,      // "mail" and the product name: send a test report
};

// Compares the typed characters, without regard to case, with the
// sequences in order of precedence.
EAboutAction MatchAboutSequence(const CString& strTyped, const CString& strProductName);
