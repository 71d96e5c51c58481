// Every device name, and every form of each that still names the device,
// for the tests of the code that keeps such names off the disk.
#pragma once

#include <string>
#include <vector>

namespace basetest {

inline std::vector<std::string> ReservedDevices() {
  std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* pszPort : {"COM", "LPT"}) {
    for (char ch = '1'; ch <= '9'; ++ch) devices.push_back(std::string(pszPort) + ch);
    for (const char* pszSuperscript : {"\xB9", "\xB2", "\xB3"}) devices.push_back(std::string(pszPort) + pszSuperscript);
  }
  return devices;
}

// Each device as it is, in lower and mixed case, with extensions, with
// blanks before the dot or at the end, and with a trailing dot.
inline std::vector<std::string> ReservedDeviceForms() {
  std::vector<std::string> forms;
  for (const std::string& device : ReservedDevices()) {
    std::string lower = device;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    for (const std::string& form : {device, lower, lower.substr(0, 1) + device.substr(1), device + ".txt",
                                    device + ".tar.gz", device + " .log", device + "  ", device + "."})
      forms.push_back(form);
  }
  return forms;
}

}  // namespace basetest
