/*
 * Runs the registry editor as a child process and exchanges .reg files with it, so that tests can
 * compare registry contents as text. An export goes to a temporary file, is read back as UTF-16
 * and becomes UTF-8. Exports and golden files both lose their carriage returns, which makes them
 * directly comparable.
 */
#include "regfiles.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace regtest {

namespace {

// Taken by value because CreateProcessA wants a writable command line. True means that the process
// ended within the deadline; its exit code is not looked at.
bool RunAndWait(std::string commandLine) {
  STARTUPINFOA si = {sizeof(si)};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  const bool bEnded = WaitForSingleObject(pi.hProcess, testkit::kDeadlineMs) == WAIT_OBJECT_0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return bEnded;
}

std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

std::string TempFileName() {
  char szFolder[MAX_PATH], szFile[MAX_PATH];
  GetTempPathA(MAX_PATH, szFolder);
  // With 0 as the unique number, the system picks a free name and creates an empty file under it.
  GetTempFileNameA(szFolder, "reg", 0, szFile);
  return szFile;
}

}  // namespace

void DeleteTree(const std::string& path) { RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()); }

std::string ExportKey(const std::string& fullKeyName) {
  const std::string file = TempFileName();
  // Removes that placeholder, so a file found afterwards was written by the editor; without one
  // the read gives no bytes and the result is empty.
  DeleteFileA(file.c_str());
  if (!RunAndWait("regedit.exe /E \"" + file + "\" \"" + fullKeyName + "\"")) return {};
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA(file.c_str());
  // The editor writes UTF-16 with a byte-order mark.
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return {};
  // Two bytes per character after the mark: 10 bytes give 4 characters.
  std::wstring wide((bytes.size() - 2) / 2, L'\0');
  memcpy(&wide[0], bytes.data() + 2, wide.size() * 2);
  // The first call only measures. The length is passed explicitly, so no terminating zero is
  // counted or written.
  const int nLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size_t(nLength), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &text[0], nLength, nullptr, nullptr);
  return WithoutCarriageReturns(text);
}

bool ImportFile(const std::string& path) { return RunAndWait("regedit.exe /S \"" + path + "\""); }

// The module directory has to end with a backslash, as none is added here.
std::string DataPath(const std::string& name) { return testkit::ModuleDirectory() + "testdata\\base\\" + name; }

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return WithoutCarriageReturns(text.str());
}

}  // namespace regtest
