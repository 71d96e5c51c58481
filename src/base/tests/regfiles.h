// Registry test helpers: a scratch key of the test's own below
// HKEY_CURRENT_USER\Software\PhonaroTest, emptied before and after each
// test, and the system's registry editor for exports and imports, so that
// what the code writes is compared with golden .reg files and what the
// golden files hold is read back through the code.
#pragma once

#include <windows.h>

#include <string>

namespace regtest {

constexpr char kTestRoot[] = "Software\\PhonaroTest";

// Deletes HKEY_CURRENT_USER\<path> with everything below it (no error when
// it is missing).
void DeleteTree(const std::string& path);

// What the registry editor exports for the key (a full name such as
// HKEY_CURRENT_USER\Software\...), as text with "\n" line ends; empty when
// the export failed.
std::string ExportKey(const std::string& fullKeyName);

// Imports a .reg file with the registry editor; true when it ran and ended.
bool ImportFile(const std::string& path);

// A file that the build copied beside the test programs, under testdata\base.
std::string DataPath(const std::string& name);

// A text file as text with "\n" line ends.
std::string ReadTextFile(const std::string& path);

}  // namespace regtest
