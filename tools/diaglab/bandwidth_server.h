// A bandwidth-test server for the tests, on a loopback address of its own.
// Every message is one frame of the typed framing. A client sends its id on
// each connection and its configuration on the first; the server answers
// with the test configuration it was given, acknowledges every uploaded
// data message, and once the upload count is in sends the download count
// of data messages over the client's connections in turn. (With several
// connections a client may see download messages before the last
// acknowledgements of the upload, which come on other connections.)
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace diaglab {

class CBandwidthServer {
 public:
  // The configuration text the server answers with, and the counts and
  // size it works with.
  struct TConfig {
    std::string strText;
    uint32_t nUploadCount = 0;
    uint32_t nDownloadCount = 0;
    uint32_t nMessageSize = 0;

    // A one-connection test of the given counts and message size; the
    // counts go into the text the client reads and into what the server
    // sends and expects. strThresholds is the text's quality part
    // ("Q UPLOAD=...;Q DOWNLOAD=...;Q DELAY=...;Q LOSS=...").
    static TConfig OneConnection(uint32_t nUploads, uint32_t nDownloads, uint32_t nMessageSize, uint32_t nBurst,
                                 uint32_t nMinOutstanding, const std::string& strThresholds);
  };

  explicit CBandwidthServer(const TConfig& config) : m_config(config) {}
  ~CBandwidthServer() { Stop(); }

  bool Start();
  void Stop();
  std::string AddressText() const;
  // "address:port", as the program's bandwidth server setting takes it.
  std::string Endpoint() const;
  uint16_t Port() const { return m_nPort; }

  // What came in, for the tests to check.
  uint32_t ClientIds() const { return m_nClientIds; }
  uint32_t Configurations() const { return m_nConfigurations; }
  uint32_t DataReceived() const { return m_nData; }
  uint32_t AcksReceived() const { return m_nAcks; }
  uint32_t Connections() const { return m_nConnections; }
  uint32_t Closed() const { return m_nClosed; }

 private:
  void Accept();
  void Serve(SOCKET s);
  bool SendText(SOCKET s, const std::string& text);
  bool SendFrame(SOCKET s, const std::vector<uint8_t>& payload);
  void SendDownload();

  TConfig m_config;
  SOCKET m_listener = INVALID_SOCKET;
  uint32_t m_nAddress = 0;
  uint16_t m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_acceptor;
  std::mutex m_mutex;  // the client's connections and every send
  std::vector<SOCKET> m_clients;
  std::vector<std::thread> m_servers;
  std::atomic<uint32_t> m_nClientIds{0}, m_nConfigurations{0}, m_nData{0}, m_nAcks{0}, m_nConnections{0},
      m_nClosed{0};
};

}  // namespace diaglab
