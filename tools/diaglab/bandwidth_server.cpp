#include "diaglab/bandwidth_server.h"

#include <cstring>

#include "diaglab/loopback.h"
#include "net/framing.h"

namespace diaglab {

namespace {

bool ReceiveAll(SOCKET s, uint8_t* pBuffer, size_t nLength) {
  while (nLength) {
    const int n = recv(s, reinterpret_cast<char*>(pBuffer), int(nLength), 0);
    if (n <= 0) return false;
    pBuffer += n;
    nLength -= size_t(n);
  }
  return true;
}

bool StartsWith(const std::vector<uint8_t>& payload, const char* pszText) {
  const size_t n = std::strlen(pszText);
  return payload.size() >= n && std::memcmp(payload.data(), pszText, n) == 0;
}

}  // namespace

bool CBandwidthServer::Start() {
  uint16_t nBound = 0;
  m_listener = BindLoopback(SOCK_STREAM, m_nAddress, nBound);
  if (m_listener == INVALID_SOCKET || listen(m_listener, 16) != 0) return false;
  m_nPort = nBound;
  m_acceptor = std::thread([this] { Accept(); });
  return true;
}

void CBandwidthServer::Stop() {
  m_bStop = true;
  if (m_listener != INVALID_SOCKET) closesocket(m_listener);
  m_listener = INVALID_SOCKET;
  if (m_acceptor.joinable()) m_acceptor.join();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SOCKET s : m_clients) shutdown(s, SD_BOTH);
  }
  for (auto& t : m_servers)
    if (t.joinable()) t.join();
}

CBandwidthServer::TConfig CBandwidthServer::TConfig::OneConnection(uint32_t nUploads, uint32_t nDownloads,
                                                                  uint32_t nMessageSize, uint32_t nBurst,
                                                                  uint32_t nMinOutstanding,
                                                                  const std::string& strThresholds) {
  TConfig config;
  config.strText = "VERSION=2;CONNECTIONCOUNT=1;UPLOADCOUNT=" + std::to_string(nUploads) +
                   ";DOWNLOADCOUNT=" + std::to_string(nDownloads) + ";MESSAGESIZE=" + std::to_string(nMessageSize) +
                   ";BURSTCOUNT=" + std::to_string(nBurst) + ";MINOUTSTANDING=" + std::to_string(nMinOutstanding) +
                   ";" + strThresholds;
  config.nUploadCount = nUploads;
  config.nDownloadCount = nDownloads;
  config.nMessageSize = nMessageSize;
  return config;
}

std::string CBandwidthServer::AddressText() const { return diaglab::AddressText(m_nAddress); }

std::string CBandwidthServer::Endpoint() const { return AddressText() + ":" + std::to_string(m_nPort); }

void CBandwidthServer::Accept() {
  while (!m_bStop) {
    SOCKET s = accept(m_listener, nullptr, nullptr);
    if (s == INVALID_SOCKET) return;
    ++m_nConnections;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients.push_back(s);
    m_servers.emplace_back([this, s] { Serve(s); });
  }
}

void CBandwidthServer::Serve(SOCKET s) {
  for (;;) {
    uint8_t abHeader[5];
    if (!ReceiveAll(s, abHeader, sizeof abHeader)) break;
    const uint32_t nLength = uint32_t(abHeader[0]) << 24 | uint32_t(abHeader[1]) << 16 | uint32_t(abHeader[2]) << 8 |
                             abHeader[3];
    if (abHeader[4] != Zel::Net::kTypeData || nLength > Zel::Net::kMaxFramePayload) {
      // The keep-alive: a ping is answered with a pong; anything else that
      // is not a message ends the connection.
      if (nLength == 0 && abHeader[4] == Zel::Net::kTypePing) {
        uint8_t abPong[Zel::Net::kControlFrameBytes];
        Zel::Net::BuildControlFrame(Zel::Net::kTypePong, abPong);
        std::lock_guard<std::mutex> lock(m_mutex);
        send(s, reinterpret_cast<const char*>(abPong), sizeof abPong, 0);
        continue;
      }
      if (nLength == 0 && abHeader[4] == Zel::Net::kTypePong) continue;
      break;
    }
    std::vector<uint8_t> payload(nLength);
    if (nLength && !ReceiveAll(s, payload.data(), nLength)) break;
    if (StartsWith(payload, "clientid=")) {
      ++m_nClientIds;
    } else if (StartsWith(payload, "VERSION=")) {
      ++m_nConfigurations;
      SendText(s, m_config.strText);
    } else if (StartsWith(payload, std::string("data\0", 5).c_str()) && payload.size() > 4 && payload[4] == 0) {
      SendText(s, "ack");
      if (++m_nData == m_config.nUploadCount) SendDownload();
    } else if (StartsWith(payload, "ack")) {
      ++m_nAcks;
    }
  }
  ++m_nClosed;
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_clients.begin(); it != m_clients.end(); ++it)
    if (*it == s) {
      m_clients.erase(it);
      break;
    }
  closesocket(s);
}

bool CBandwidthServer::SendText(SOCKET s, const std::string& text) {
  std::vector<uint8_t> payload(text.begin(), text.end());
  payload.push_back(0);
  return SendFrame(s, payload);
}

bool CBandwidthServer::SendFrame(SOCKET s, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> frame(Zel::Net::FramedLength(Zel::Net::eFramingTyped, payload.size()));
  Zel::Net::BuildFrame(Zel::Net::eFramingTyped, payload.data(), payload.size(), frame.data());
  std::lock_guard<std::mutex> lock(m_mutex);
  return send(s, reinterpret_cast<const char*>(frame.data()), int(frame.size()), 0) == int(frame.size());
}

void CBandwidthServer::SendDownload() {
  std::vector<uint8_t> message(m_config.nMessageSize < 5 ? 5 : m_config.nMessageSize, uint8_t('z'));
  std::memcpy(message.data(), "data", 5);
  std::vector<SOCKET> clients;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    clients = m_clients;
  }
  for (uint32_t i = 0; i < m_config.nDownloadCount && !clients.empty(); ++i)
    SendFrame(clients[i % clients.size()], message);
}

}  // namespace diaglab
