#include "operator/upstream_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>

namespace loopop {

namespace {

bool IsListening(uint16_t nPort) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(nPort);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool bConnected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bConnected;
}

}  // namespace

bool CUpstreamProxy::Start(const std::string& strDoorAddress, uint16_t nDoorPort, std::string& strError) {
  if (m_pid > 0) return true;
  char szFolder[] = "/tmp/phonaro-operator-XXXXXX";
  if (mkdtemp(szFolder) == nullptr) {
    strError = "no temporary folder";
    return false;
  }
  m_strFolder = szFolder;
  std::mt19937 rng(std::random_device{}());
  for (int nTry = 0; nTry < 5; ++nTry) {
    const uint16_t nPort = uint16_t(20000 + rng() % 40000);
    const std::string strConfig = m_strFolder + "/tinyproxy.conf";
    std::ofstream config(strConfig);
    config << "Port " << nPort << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.0/8\n"
           << "ConnectPort 443\nUpstream http " << strDoorAddress << ":" << nDoorPort << "\n"
           << "LogFile \"" << m_strFolder << "/tinyproxy.log\"\nLogLevel Info\n";
    config.close();
    const pid_t pid = fork();
    if (pid == 0) {
      // It ends with the operator, and holds none of the test's pipes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int fdNull = open("/dev/null", O_RDWR);
      dup2(fdNull, STDIN_FILENO);
      dup2(fdNull, STDOUT_FILENO);
      dup2(fdNull, STDERR_FILENO);
      execlp("tinyproxy", "tinyproxy", "-d", "-c", strConfig.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) break;
    // A minute for it to listen, however busy the machine.
    for (int nWait = 0; nWait < 1200; ++nWait) {
      if (IsListening(nPort)) {
        m_pid = pid;
        m_nPort = nPort;
        return true;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // it ended: another port
      usleep(50000);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  strError = "tinyproxy did not start";
  return false;
}

void CUpstreamProxy::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
  if (!m_strFolder.empty()) {
    std::remove((m_strFolder + "/tinyproxy.conf").c_str());
    std::remove((m_strFolder + "/tinyproxy.log").c_str());
    rmdir(m_strFolder.c_str());
    m_strFolder.clear();
  }
}

}  // namespace loopop
