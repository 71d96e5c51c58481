// The loopback operator as a Windows test sees it: started as a Linux
// program beside the test program (Wine starts it like a Windows one) on
// two addresses of its own in 127/8, driven over one loopback connection
// that it makes back to the test, and ended when that connection closes.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace loopoperator {

struct TOperatorOptions {
  // Listen on TCP port 443 of the server address; without it the server
  // link over TCP is reachable only through the operator's proxy.
  bool bDirectTcp = true;
  uint64_t nSeed = 1;
};

class COperatorProcess {
 public:
  COperatorProcess() = default;
  COperatorProcess(const COperatorProcess&) = delete;
  COperatorProcess& operator=(const COperatorProcess&) = delete;
  ~COperatorProcess();

  // Starts the operator and reads where it listens; the error says why not.
  bool Start(const TOperatorOptions& options, std::string& strError);

  // One command (see the operator's control_channel.h); the reply lines,
  // the last of which starts "ok" or "error". False when the operator did
  // not answer.
  bool Command(const std::string& strLine, std::vector<std::string>& reply);
  // The text after "ok" of a command's last line; false on "error" or no answer.
  bool Ok(const std::string& strLine, std::string* pRest = nullptr);
  // The operator's message log from its start. Each call fetches only the
  // lines added since the last: the log grows by a line for every media
  // frame, and a test that polls it would otherwise have the whole of it
  // sent on every poll.
  const std::vector<std::string>& Log();
  // Polls the log until a line holds every one of the texts, or the
  // deadline passes.
  bool WaitForLog(const std::vector<std::string>& texts, uint32_t nDeadlineMs = 60000);

  const std::string& ServerAddress() const { return m_strServer; }
  const std::string& MediaAddress() const { return m_strMedia; }
  uint16_t UdpPort() const { return m_nUdpPort; }
  uint16_t DoorPort() const { return m_nDoorPort; }
  // The web site's port on the server address.
  uint16_t HttpPort() const { return m_nHttpPort; }
  // The Z-Stun server's base port P on the server address.
  uint16_t ZStunPort() const { return m_nZStunPort; }

 private:
  bool Launch(const TOperatorOptions& options, const std::string& strServer, const std::string& strMedia,
              std::string& strError);
  void Close();
  bool ReadLine(std::string& strLine);
  // Appends the lines the operator logged since the last fetch.
  void FetchLog();

  SOCKET m_listener = INVALID_SOCKET;
  SOCKET m_control = INVALID_SOCKET;
  HANDLE m_hProcess = nullptr;
  bool m_bWinsock = false;
  std::string m_strPending;
  std::vector<std::string> m_log;  // the lines fetched so far
  std::string m_strServer;
  std::string m_strMedia;
  uint16_t m_nUdpPort = 0;
  uint16_t m_nDoorPort = 0;
  uint16_t m_nHttpPort = 0;
  uint16_t m_nZStunPort = 0;
};

}  // namespace loopoperator
