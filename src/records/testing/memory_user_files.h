// A user's files in memory for the stores' tests: the data folder "data"
// on a memory file system, and a clock at 2010-06-15 12:00:00 UTC one hour
// east of UTC. A fixture derives from it and hands Services() to the store
// it tests.
#pragma once

#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "records/user_files.h"

namespace Zel::Calls {

class CMemoryUserFiles {
 public:
  TUserFileServices Services() {
    TUserFileServices services;
    services.pFiles = &m_files;
    services.pClock = &m_clock;
    services.fnDataFolder = [this](CString& strFolder) {
      strFolder = "data";
      return m_files.EnsureFolder(strFolder);
    };
    return services;
  }

  CMemoryFileSystem m_files;
  CFixedZoneClock m_clock{1276603200};
};

}  // namespace Zel::Calls
