/*
 * Runs the test client as a child process with its standard input and output redirected to two
 * pipes. Start creates the pipes, the process and a reader thread, and has to succeed before Send
 * is of use. The thread splits the output into lines and appends them to a list that the query
 * methods read under the same mutex. The list is never emptied, so a line once received keeps
 * matching.
 */
#include "apiclient/api_client_process.h"

#include <algorithm>
#include <cstdio>

#include "testkit/testkit.h"
#include "testkit/wait.h"

// The order matters: ending the process closes its end of the output pipe, which ends the reader's
// loop, and only then may the handle the reader uses be closed.
CApiClientProcess::~CApiClientProcess() {
  if (m_info.hProcess) {
    TerminateProcess(m_info.hProcess, 9);
    WaitForSingleObject(m_info.hProcess, testkit::kDeadlineMs);
    CloseHandle(m_info.hProcess);
    CloseHandle(m_info.hThread);
  }
  if (m_hInput) CloseHandle(m_hInput);
  if (m_hReader) {
    WaitForSingleObject(m_hReader, testkit::kDeadlineMs);
    CloseHandle(m_hReader);
  }
  if (m_hOutput) CloseHandle(m_hOutput);
}

bool CApiClientProcess::Start(const std::string& strArguments) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE hChildInput = nullptr, hChildOutput = nullptr;
  if (!CreatePipe(&hChildInput, &m_hInput, &sa, 0) || !CreatePipe(&m_hOutput, &hChildOutput, &sa, 0))
    return Failed("CreatePipe", GetLastError());
  // The child must not inherit our ends: holding a writer to its own input, it would never see
  // that input end.
  SetHandleInformation(m_hInput, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(m_hOutput, HANDLE_FLAG_INHERIT, 0);
  std::string strCommand = "\"" + testkit::ModuleDirectory() + "desktopapi_client.exe\" " + strArguments;
  STARTUPINFOA si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = hChildInput;
  si.hStdOutput = hChildOutput;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  const bool bStarted =
      CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &m_info) != 0;
  // Read before the handles are closed, which may set it again.
  const DWORD dwStartError = bStarted ? 0 : GetLastError();
  // While our copy of the output's write end stayed open, ReadFile would not report the end of the
  // pipe.
  CloseHandle(hChildInput);
  CloseHandle(hChildOutput);
  if (!bStarted) return Failed("CreateProcess", dwStartError);
  m_hReader = CreateThread(nullptr, 0, ReadOutput, this, 0, nullptr);
  return m_hReader != nullptr || Failed("CreateThread", GetLastError());
}

bool CApiClientProcess::Failed(const char* pszStep, DWORD dwError) {
  std::fprintf(stderr, "desktopapi_client: %s failed, error %lu\n", pszStep, dwError);
  return false;
}

DWORD WINAPI CApiClientProcess::ReadOutput(void* pSelf) {
  auto& self = *static_cast<CApiClientProcess*>(pSelf);
  std::string strPending;
  char buffer[1024];
  DWORD dwRead = 0;
  while (ReadFile(self.m_hOutput, buffer, sizeof buffer, &dwRead, nullptr) && dwRead > 0) {
    strPending.append(buffer, dwRead);
    // A read may stop in the middle of a line: "ab\r\ncd" stores "ab" and keeps "cd" for the next
    // one.
    for (size_t nEnd; (nEnd = strPending.find('\n')) != std::string::npos;) {
      std::string strLine = strPending.substr(0, nEnd);
      if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
      strPending.erase(0, nEnd + 1);
      std::lock_guard<std::mutex> lock(self.m_mutex);
      self.m_lines.push_back(strLine);
    }
  }
  return 0;
}

bool CApiClientProcess::Send(const std::string& strLine) {
  const std::string strData = strLine + "\n";
  DWORD dwWritten = 0;
  return WriteFile(m_hInput, strData.data(), DWORD(strData.size()), &dwWritten, nullptr) &&
         dwWritten == strData.size();
}

bool CApiClientProcess::HasLine(const std::string& strLine) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::find(m_lines.begin(), m_lines.end(), strLine) != m_lines.end();
}

bool CApiClientProcess::WaitForLine(const std::string& strLine) {
  return testkit::WaitUntil([&] { return HasLine(strLine); });
}

std::vector<std::string> CApiClientProcess::Lines() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lines;
}
