// What a key typed in the main window or one of its pages, or one injected
// by the desktop control API, does to the dial box: the tone it plays, the
// character it adds (or a backspace), or an action of its own.
#pragma once

#include <cstdint>

enum EDialKeyAction : uint8_t {
  eDialKeyNone,       // not a dial key: left to its window
  eDialKeyCharacter,  // cChar is added to the dial box
  eDialKeyBackspace,  // the dial box loses its last character
  eDialKeyOffHook,    // call or answer
  eDialKeyOnHook,     // hang up (when the on-hook button is enabled)
};

struct TDialKey {
  EDialKeyAction eAction = eDialKeyNone;
  char cChar = 0;  // the character added
  char cTone = 0;  // the key tone to play and send to the selected call; 0 none
};

// A key of the keyboard (WM_KEYDOWN's virtual-key code).
TDialKey KeyboardDialKey(uint32_t nVirtualKey, bool bShift);
// A key of the control API (its key code, a character or a control code).
TDialKey ApiDialKey(uint32_t nKey);
