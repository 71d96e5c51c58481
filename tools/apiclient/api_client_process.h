// The test client (desktopapi_client.exe, beside the test program) as a
// child process, for the tests that drive the program through its desktop
// control API: lines written to its input become commands, the lines it
// prints are collected.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

class CApiClientProcess {
 public:
  CApiClientProcess() = default;
  CApiClientProcess(const CApiClientProcess&) = delete;
  CApiClientProcess& operator=(const CApiClientProcess&) = delete;
  ~CApiClientProcess();

  bool Start(const std::string& strArguments = std::string());
  bool Send(const std::string& strLine);
  // Waits (against the tests' deadline) for a printed line equal to strLine.
  bool WaitForLine(const std::string& strLine);
  bool HasLine(const std::string& strLine);
  std::vector<std::string> Lines();

 private:
  static DWORD WINAPI ReadOutput(void* pSelf);
  // Prints which step of starting the client failed, with the system's
  // error; false.
  static bool Failed(const char* pszStep, DWORD dwError);

  PROCESS_INFORMATION m_info = {};
  HANDLE m_hInput = nullptr;
  HANDLE m_hOutput = nullptr;
  HANDLE m_hReader = nullptr;
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};
