#include "operator/nat_model.h"

#include <arpa/inet.h>

#include <sstream>

namespace loopop {

namespace {

bool ParseBehaviour(const std::string& strValue, TNatBehaviour& behaviour) {
  std::istringstream words(strValue);
  for (std::string strWord; std::getline(words, strWord, ',');) {
    if (strWord == "eim")
      behaviour.bPortDependent = false;
    else if (strWord == "pdm")
      behaviour.bPortDependent = true;
    else if (strWord == "filtered")
      behaviour.bFiltered = true;
    else if (strWord == "preserve")
      behaviour.bPreserveFirst = true;
    else if (strWord.rfind("step:", 0) == 0)
      behaviour.nStep = std::stoi(strWord.substr(5));
    else
      return false;
  }
  return true;
}

bool IsDotted(const std::string& str) {
  in_addr address;
  return inet_pton(AF_INET, str.c_str(), &address) == 1;
}

}  // namespace

bool ParseNatProfile(const std::string& strSpec, TNatProfile& profile, std::string& strError) {
  profile = TNatProfile();
  profile.bActive = true;
  std::istringstream words(strSpec);
  for (std::string strWord; words >> strWord;) {
    const size_t nEquals = strWord.find('=');
    const std::string strKey = strWord.substr(0, nEquals);
    const std::string strValue = nEquals == std::string::npos ? "" : strWord.substr(nEquals + 1);
    bool bOk = true;
    try {
      if (strWord == "off")
        profile.bActive = false;
      else if (strWord == "alg")
        profile.bSipAlg = true;
      else if (strKey == "main")
        bOk = ParseBehaviour(strValue, profile.main);
      else if (strKey == "other")
        bOk = ParseBehaviour(strValue, profile.other);
      else if (strKey == "address")
        bOk = IsDotted(profile.strPublicAddress = strValue);
      else if (strKey == "second")
        bOk = IsDotted(profile.strSecondAddress = strValue);
      else if (strKey == "expiry")
        profile.nExpiryMs = std::stoull(strValue);
      else if (strKey == "ports") {
        std::istringstream ports(strValue);
        for (std::string strPort; std::getline(ports, strPort, ',');)
          profile.mainPorts.insert(uint16_t(std::stoul(strPort)));
      } else
        bOk = false;
    } catch (const std::exception&) {
      bOk = false;
    }
    if (!bOk) {
      strError = "not understood: " + strWord;
      return false;
    }
  }
  return true;
}

void CNatModel::SetProfile(const TNatProfile& profile) {
  m_profile = profile;
  m_sockets.clear();
  m_mappings.clear();
  m_contacted.clear();
  m_nSocketsSeen = 0;
}

CNatModel::TSocketState& CNatModel::Socket(const sockaddr_in& local) {
  const TSocketKey key{local.sin_addr.s_addr, ntohs(local.sin_port)};
  auto it = m_sockets.find(key);
  if (it != m_sockets.end()) return it->second;
  TSocketState& socket = m_sockets[key];
  const uint16_t nLocalPort = ntohs(local.sin_port);
  socket.bMain = m_profile.mainPorts.empty() ? m_nSocketsSeen == 0 : m_profile.mainPorts.count(nLocalPort) != 0;
  // Each socket's mappings come from a block of public ports of its own,
  // so that a socket's successive mappings lie exactly one step apart.
  socket.nBasePort = uint16_t(20000 + 500 * (m_nSocketsSeen % 80) + 250);
  ++m_nSocketsSeen;
  return socket;
}

TPublicMapping CNatModel::Outbound(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs) {
  const uint16_t nLocalPort = ntohs(local.sin_port);
  if (!m_profile.bActive) {
    char sz[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &local.sin_addr, sz, sizeof sz);
    return TPublicMapping{sz, nLocalPort};
  }
  TSocketState& socket = Socket(local);
  const TNatBehaviour& behaviour = BehaviourOf(socket);
  const TMappingKey key{local.sin_addr.s_addr, nLocalPort, behaviour.bPortDependent ? nServerPort : uint16_t(0)};
  m_contacted[TMappingKey{local.sin_addr.s_addr, nLocalPort, nServerPort}] = nNowMs;
  auto it = m_mappings.find(key);
  if (it == m_mappings.end() || !Alive(it->second, nNowMs)) {
    TMapping mapping;
    if (behaviour.bPreserveFirst && socket.nMappings == 0) {
      mapping.nPublicPort = nLocalPort;
    } else {
      mapping.nPublicPort = uint16_t(int32_t(socket.nBasePort) + int32_t(socket.nMappings) * behaviour.nStep);
    }
    ++socket.nMappings;
    it = m_mappings.insert_or_assign(key, mapping).first;
  }
  it->second.nLastUsedMs = nNowMs;
  const bool bSecond = !m_profile.strSecondAddress.empty() && nServerPort == m_nBasePort + 2;
  return TPublicMapping{bSecond ? m_profile.strSecondAddress : m_profile.strPublicAddress, it->second.nPublicPort};
}

bool CNatModel::Admits(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs) const {
  if (!m_profile.bActive) return true;
  const uint16_t nLocalPort = ntohs(local.sin_port);
  auto itSocket = m_sockets.find(TSocketKey{local.sin_addr.s_addr, nLocalPort});
  if (itSocket == m_sockets.end()) return false;
  const TNatBehaviour& behaviour = BehaviourOf(itSocket->second);
  // The mapping must be alive for anything to come back through it.
  auto itMapping = m_mappings.find(
      TMappingKey{local.sin_addr.s_addr, nLocalPort, behaviour.bPortDependent ? nServerPort : uint16_t(0)});
  if (!behaviour.bPortDependent && (itMapping == m_mappings.end() || !Alive(itMapping->second, nNowMs))) return false;
  if (!behaviour.bFiltered && !behaviour.bPortDependent) return true;
  auto itContact = m_contacted.find(TMappingKey{local.sin_addr.s_addr, nLocalPort, nServerPort});
  return itContact != m_contacted.end() &&
         (m_profile.nExpiryMs == 0 || nNowMs - itContact->second <= m_profile.nExpiryMs);
}

void CNatModel::Inbound(const sockaddr_in& local, uint16_t nServerPort, uint64_t nNowMs) {
  if (!m_profile.bActive) return;
  const uint16_t nLocalPort = ntohs(local.sin_port);
  auto itSocket = m_sockets.find(TSocketKey{local.sin_addr.s_addr, nLocalPort});
  if (itSocket == m_sockets.end()) return;
  const TNatBehaviour& behaviour = BehaviourOf(itSocket->second);
  auto itMapping = m_mappings.find(
      TMappingKey{local.sin_addr.s_addr, nLocalPort, behaviour.bPortDependent ? nServerPort : uint16_t(0)});
  if (itMapping != m_mappings.end()) itMapping->second.nLastUsedMs = nNowMs;
  auto itContact = m_contacted.find(TMappingKey{local.sin_addr.s_addr, nLocalPort, nServerPort});
  if (itContact != m_contacted.end()) itContact->second = nNowMs;
}

bool CNatModel::Reverse(uint16_t nPublicPort, uint16_t nServerPort, sockaddr_in& local, uint64_t nNowMs) const {
  for (const auto& item : m_mappings) {
    const uint16_t nMappedServerPort = std::get<2>(item.first);
    if (item.second.nPublicPort != nPublicPort || (nMappedServerPort != 0 && nMappedServerPort != nServerPort))
      continue;
    if (!Alive(item.second, nNowMs)) return false;
    local = sockaddr_in();
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = std::get<0>(item.first);
    local.sin_port = htons(std::get<1>(item.first));
    return true;
  }
  return false;
}

}  // namespace loopop
