// Every message the operator decodes or sends, one line each, kept in
// memory for the tests (read over the control connection) and echoed, with
// the time of day, to a file when one is named.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

namespace loopop {

class CMessageLog {
 public:
  ~CMessageLog() {
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  bool OpenFile(const std::string& strPath) {
    m_pFile = std::fopen(strPath.c_str(), "w");
    return m_pFile != nullptr;
  }
  void Add(const std::string& strLine) {
    m_lines.push_back(strLine);
    if (m_pFile != nullptr) {
      // The file's lines carry the time of day, to set beside the client's
      // own log when a link falters.
      timeval now;
      gettimeofday(&now, nullptr);
      tm local;
      localtime_r(&now.tv_sec, &local);
      std::fprintf(m_pFile, "%02d:%02d:%02d.%03d %s\n", local.tm_hour, local.tm_min, local.tm_sec,
                   int(now.tv_usec / 1000), strLine.c_str());
      std::fflush(m_pFile);
    }
  }
  const std::vector<std::string>& Lines() const { return m_lines; }

 private:
  std::vector<std::string> m_lines;
  std::FILE* m_pFile = nullptr;
};

}  // namespace loopop
