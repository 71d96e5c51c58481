// The speed-dial slots of older versions in the application's registry key
// (subkey "SpeedDial", values SpeedDial00 to SpeedDial99), for the
// speed-dial list to take over once.
#pragma once

#include "pages/speed_dial_list.h"

class CRegistrySpeedDialSlots final : public ILegacySpeedDialSlots {
 public:
  bool Exists() override;
  CString ReadSlot(int nSlot) override;
  void Delete() override;
};
