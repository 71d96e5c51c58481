// The files a start looks after: the log and trace files are named after
// the executable; a private copy of the GDI+ library in the program folder
// is removed (the system's is used); a trace file grown beyond 50 MiB is
// dropped; a voice calibration profile left in the drive's root (where it
// lands when no user data folder is known) is deleted.
#pragma once

#include <windows.h>

#include <cstdint>

// The largest trace file a start keeps.
constexpr uint64_t kMaxTraceFileBytes = 52428800;

// The executable's path without its three extension letters, followed by
// "trc" and "log". Where the log layer's folder variable (ZELTRACEPATH,
// zellogpath) names a folder, the file goes there under the same name.
void NameLogFiles();
// In the folder (ending with a separator): deletes gdiplus.old, then
// gdiplus.dll, renaming the latter to gdiplus.old when it cannot go.
void RemovePrivateGdiplus(LPCTSTR pszFolder);
// Deletes the file when it is larger than kMaxTraceFileBytes; true when it
// was deleted.
bool DropOversizedTraceFile(LPCTSTR pszPath);
// The trace file by its configured name, when it has one.
void DropOversizedTraceFile();
// Deletes "\VoiceEngine.xml" of the current drive when it is there.
void RemoveStrayVoiceProfile();
