#include "shell/commandline.h"

#include <windows.h>

#include <cctype>
#include <string>

namespace {

std::string Lower(const char* psz) {
  std::string text = psz ? psz : "";
  for (char& c : text) c = char(tolower((unsigned char)c));
  return text;
}

}  // namespace

bool HasCommandLineSwitch(const char* pszName) {
  const std::string name = Lower(pszName);
  const std::string line = Lower(::GetCommandLineA());
  for (const char* pszPrefix : {"-", "/", "+"})
    if (line.find(pszPrefix + name) != std::string::npos) return true;
  return false;
}
