// What the history and most-used tests share: files in memory under the
// data folder "data", a clock in a zone one hour east of UTC, and the
// fixture files.
#pragma once

#include <string>
#include <vector>

#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"
#include "records/user_files.h"

struct TTestEnv {
  Zel::Calls::CMemoryFileSystem files;
  // 2010-06-15 12:00:00 UTC
  Zel::Calls::CFixedZoneClock clock{1276603200, 3600};
  bool bDataFolder = true;
  std::vector<std::string> log;

  Zel::Calls::TUserFileServices Services() {
    Zel::Calls::TUserFileServices services;
    services.pFiles = &files;
    services.pClock = &clock;
    services.fnDataFolder = [this](CString& strFolder) {
      if (!bDataFolder) return false;
      strFolder = "data";
      return files.EnsureFolder(strFolder);
    };
    services.strLegacyHistoryFolder = "root";
    services.fnLog = [this](const CString& strLine) { log.push_back(strLine.Std()); };
    return services;
  }
  static std::string DataPath(const char* pszName) { return Zel::Calls::JoinPath("data", pszName).Std(); }
  static std::string RootPath(const char* pszName) { return Zel::Calls::JoinPath("root", pszName).Std(); }
};

// A fixture file of testdata/records/ beside the test program.
std::string ReadFixture(const char* pszName);
