// Test equipment for the network tests: loopback servers and the addresses
// of the peer programs that src/net/tests/peers/run-with-peers.sh started.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// The peers of run-with-peers.sh, read from the environment.
struct TPeers {
  std::string strSystemDns;    // DNS server the system resolver asks (port 53)
  std::string strOperatorDns;  // DNS server named by dns.phonaro.test (port 53)
  uint16_t nHttpProxyPort = 0;
  uint16_t nHttpProxyAuthPort = 0;
  uint16_t nSocksPort = 0;
  uint16_t nSocksAuthPort = 0;
  std::string strUser;
  std::string strPassword;
  std::string strBlockedTarget;  // an address the SOCKS servers refuse by rule
  bool bSystemDns = false;       // the system resolver asks strSystemDns
};
// False when the test does not run under run-with-peers.sh.
bool GetPeers(TPeers& peers);
// The contents of a file in the peers' work folder (their logs), empty when
// there is none.
std::string ReadPeerFile(const char* pszName);

// A step of a scripted server: read a request, then send the answer in one
// send. kUpToEmptyLine reads up to and with "\r\n\r\n"; 0 reads nothing.
struct TScriptStep {
  static constexpr size_t kUpToEmptyLine = size_t(-1);
  size_t nRequestBytes = 0;
  std::string strAnswer;
};

// A TCP server on loopback that serves each connection on a thread of its
// own. Echo sends back what arrives; trickle echoes it one byte per send,
// so the peer reads it in pieces; sink reads and drops it; HTTP answers one
// GET per connection from the handler and closes; script plays its steps
// (a proxy of the test's own, say) and then echoes.
class CTestServer {
 public:
  enum EMode { eEcho, eTrickle, eSink, eHttp, eScript };
  // Called with the request target ("/path?query"); fills status and body.
  using THttpHandler = std::function<void(const std::string& strTarget, int& nStatus, std::string& strBody)>;

  CTestServer() = default;
  ~CTestServer() { Stop(); }
  CTestServer(const CTestServer&) = delete;
  CTestServer& operator=(const CTestServer&) = delete;

  // Listens on the address and port (0: any free one). False on failure.
  bool Start(EMode eMode, const char* pszAddress = "127.0.0.1", uint16_t nPort = 0);
  void SetHttpHandler(THttpHandler handler);
  void SetScript(std::vector<TScriptStep> steps);
  void Stop();

  uint16_t Port() const { return m_nPort; }
  int Accepted() const { return m_nAccepted; }
  uint64_t BytesReceived() const { return m_nBytes; }
  // Waits until the server has received this many bytes in all.
  bool WaitForBytes(uint64_t nBytes, int nTimeoutMs);
  // Targets of the HTTP requests received, in order.
  std::vector<std::string> Requests();
  // Closes every accepted connection (the listener stays).
  void DropConnections();

 private:
  void AcceptLoop();
  void Serve(SOCKET s);
  void ServeHttp(SOCKET s);
  // False when the peer went away; strPending keeps what was read beyond
  // the last request.
  bool PlayScript(SOCKET s, std::string& strPending);

  EMode m_eMode = eEcho;
  SOCKET m_listener = INVALID_SOCKET;
  uint16_t m_nPort = 0;
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
  std::vector<SOCKET> m_sockets;
  std::vector<std::string> m_requests;
  THttpHandler m_handler;
  std::vector<TScriptStep> m_script;
  std::atomic<int> m_nAccepted{0};
  std::atomic<uint64_t> m_nBytes{0};
  std::condition_variable m_received;
};

}  // namespace nettest
