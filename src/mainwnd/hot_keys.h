// The five global hot keys of the main window, by id: 0 calls the number
// selected in the foreground program, 1 the number in the dial box, 2 hangs
// up, 3 answers, 4 goes off hook.
#pragma once

#include <cstdint>

struct HotKeySetting {
  bool Enabled = false;
  uint32_t Modifiers = 0;  // as for RegisterHotKey: 1 Alt, 2 Ctrl, 4 Shift, 8 Win
  uint32_t VKCode = 0;
};

constexpr int kHotKeyCount = 5;
enum EHotKey : int { eHotKeyClipboard = 0, eHotKeyDial = 1, eHotKeyHangup = 2, eHotKeyAnswer = 3, eHotKeyOffhook = 4 };

// Whether hot key id is registered (else unregistered): the master switch,
// its own flag and a key code.
inline bool IsHotKeyRegistered(bool bHotKeysEnabled, const HotKeySetting& key) {
  return bHotKeysEnabled && key.Enabled && key.VKCode != 0;
}
