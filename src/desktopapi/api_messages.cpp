/*
 * Chooses message and window class names by mode; Windows gives programs that register equal
 * strings the same message number, or 0 on failure.
 */
#include "desktopapi/api_messages.h"

TApiMessages RegisterApiMessages(bool bSkypeApiMode) {
  TApiMessages messages;
  messages.nDiscover = RegisterWindowMessageA(bSkypeApiMode ? "SkypeControlAPIDiscover" : "VoipAPIDiscover");
  messages.nAttach = RegisterWindowMessageA(bSkypeApiMode ? "SkypeControlAPIAttach" : "VoipAPIAttach");
  return messages;
}

const char* ApiWindowClassName(bool bSkypeApiMode) {
  return bSkypeApiMode ? "SkypeWindowClass" : "PhonaroWindowClass";
}
