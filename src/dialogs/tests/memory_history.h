// The history services of the tests: files in memory, the test's clock and
// the data folder "data".
#pragma once

#include "dialogs/chat_history.h"
#include "records/testing/memory_file_system.h"

namespace dialogstest {

inline TChatHistoryServices MemoryHistoryServices(Zel::Calls::CMemoryFileSystem& files,
                                                  Zel::Calls::ICalendarClock& clock) {
  TChatHistoryServices services;
  services.pFiles = &files;
  services.pClock = &clock;
  services.fnDataFolder = [](CString& strFolder) {
    strFolder = "data";
    return true;
  };
  return services;
}

}  // namespace dialogstest
