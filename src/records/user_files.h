// Where the user's data files lie and how the stores reach them: the file
// operations, the calendar clock, the per-user data folder and the folder
// of the oldest history files.
#pragma once

#include <functional>

#include "afx/afxstr.h"
#include "records/calendar_clock.h"
#include "records/file_system.h"

namespace Zel::Calls {

struct TUserFileServices {
  IFileSystem* pFiles = &SystemFileSystem();
  ICalendarClock* pClock = &SystemCalendarClock();
  // The program's per-user data folder (the user's application-data folder
  // followed by the product name), created when missing; false when it
  // cannot be had. Without it no file is read or written.
  std::function<bool(CString&)> fnDataFolder;
  // The folder in which the oldest versions kept the history file: empty
  // for the root folder of the current drive.
  CString strLegacyHistoryFolder;
  // Where lines for the program's log go (a file kept aside, say); none
  // drops them.
  std::function<void(const CString&)> fnLog;
};

// True when the text may stand as a file or folder name inside the data
// folder: not empty, none of the characters Windows reserves in names
// (\ / : * ? " < > |) and no control character, no "..", no trailing dot or
// blank (Windows drops them, so "a." would reach the files of "a"), and
// not a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an
// extension).
bool IsSafeFileNamePart(const CString& strName);

}  // namespace Zel::Calls
