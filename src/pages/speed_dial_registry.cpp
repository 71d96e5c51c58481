/*
 * Reads and deletes the old speed-dial values under one subkey of the application's registry key.
 */
#include "pages/speed_dial_registry.h"

#include "base/registry.h"

namespace {

constexpr LPCTSTR kSection = "SpeedDial";

}  // namespace

bool CRegistrySpeedDialSlots::Exists() {
  CRegistryKey appKey, section;
  return appKey.OpenAppKey() && section.OpenSubKey(appKey, kSection, false);
}

CString CRegistrySpeedDialSlots::ReadSlot(int nSlot) {
  CString strName;
  // Two digits, zero-padded: slot 7 is read from "SpeedDial07", slot 42 from "SpeedDial42".
  strName.Format("SpeedDial%.2d", nSlot);
  CString strValue;
  AppRegQueryString(kSection, strName, strValue);
  return strValue;
}

void CRegistrySpeedDialSlots::Delete() {
  CRegistryKey appKey;
  if (appKey.OpenAppKey()) appKey.DeleteSubKeyTree(kSection);
}
