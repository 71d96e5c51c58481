#include "kernel/testing/fake_services.h"

#include <algorithm>

#include "kernel/kernel_payloads.h"
#include "kernel/kernel_records.h"

namespace Zel::Kernel::Testing {

bool CFakeTransport::Init(CSyncObject*, const CString& strDomain, CKernel* pKernel) {
  m_pKernel = pKernel;
  m_strDomain = strDomain;
  return m_bInitOk;
}

bool CFakeTransport::SetConnectionServerAddress(const TServerAddress& server, const CString& strUserName,
                                                const CString&, const CString&) {
  ++m_nServerAddressCalls;
  m_server = server;
  m_strServerUser = strUserName;
  return m_bServerAddressOk;
}

bool CFakeTransport::Send(uint8_t* pBuffer, uint32_t nLength, bool bEncrypt, int32_t& nRoute, int32_t nChannel) {
  if (!m_bSendOk || nLength < 12) return false;
  auto pMessage = std::make_shared<CVoipSignalingMessageV2>();
  // The message starts after the transport's 12 bytes; nothing here
  // enciphers, so the body decodes as it is.
  if (!pMessage->Decode(eContextNone, pBuffer + 12, nLength - 12, true)) return false;
  if (nRoute == eRouteAuto) nRoute = pMessage->m_ieHeaderV2.bPeerToPeer && nChannel >= 0 ? eRoutePeer : eRouteServer;
  m_sent.push_back(TSentMessage{pMessage, bEncrypt, nRoute, nChannel});
  if (m_responder) m_responder(*this, *pMessage);
  return true;
}

void CFakeTransport::ReleaseChannel(int32_t nChannel) {
  m_released.push_back(nChannel);
  if (nChannel >= 0 && nChannel < 64) m_apObjects[nChannel] = nullptr;
}

CSignalingObject* CFakeTransport::GetChannelObject(int32_t nChannel) {
  return nChannel >= 0 && nChannel < 64 ? m_apObjects[nChannel] : nullptr;
}

int32_t CFakeTransport::FindChannelByPeerCallId(uint32_t nPeerCallId) {
  auto it = m_peerCallIds.find(nPeerCallId);
  return it == m_peerCallIds.end() ? -1 : it->second;
}

int32_t CFakeTransport::FindChannelByClientId(uint64_t, uint32_t nCallId) { return FindChannelByPeerCallId(nCallId); }

bool CFakeTransport::AreChannelsInUse() {
  return std::any_of(std::begin(m_apObjects), std::end(m_apObjects), [](CSignalingObject* p) { return p != nullptr; });
}

void CFakeTransport::Queue(CVoipSignalingMessageV2& message, int32_t nChannel, bool bDirect) {
  if (!message.EncodeAt(eContextNone, 0, false)) return;
  QueueBytes(std::vector<uint8_t>(message.GetBuffer(), message.GetBuffer() + message.GetEncodedLength()), nChannel,
             bDirect);
}

void CFakeTransport::QueueBytes(std::vector<uint8_t> bytes, int32_t nChannel, bool bDirect) {
  m_queue.push_back(TQueued{std::move(bytes), nChannel, bDirect});
}

void CFakeTransport::Pump() {
  while (!m_queue.empty()) {
    const TQueued queued = std::move(m_queue.front());
    m_queue.pop_front();
    m_pKernel->OnMessageReceived(0, queued.nChannel, queued.bytes.data(), uint32_t(queued.bytes.size()),
                                 queued.bDirect, 0);
  }
}

std::vector<TSentMessage> CFakeTransport::SentOfType(int32_t nType) const {
  std::vector<TSentMessage> messages;
  for (const TSentMessage& sent : m_sent)
    if (sent.Type() == nType) messages.push_back(sent);
  return messages;
}

const TSentMessage* CFakeTransport::LastOfType(int32_t nType) const {
  for (auto it = m_sent.rbegin(); it != m_sent.rend(); ++it)
    if (it->Type() == nType) return &*it;
  return nullptr;
}

bool CFakeResolver::ResolveAddress(const CString& strHost, uint16_t nPort, TServerAddress& address) {
  m_resolved.push_back(strHost);
  if (!m_bResolveOk) return false;
  address.nAddress = 0x0100007F;  // 127.0.0.1 in network order on a little-endian host
  address.nPort = nPort;
  return true;
}

bool CFakeKeys::GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) {
  if (!m_bHasKey || nCapacity < 84) return false;
  for (uint32_t i = 0; i < 84; ++i) pBuffer[i] = uint8_t(i);
  nLength = 84;
  return true;
}

bool CFakeKeys::GetPublicKeyHex(CString& strText, int nLimit) {
  if (!m_bHasKey) return false;
  for (int i = 0; i < 84 && strText.GetLength() + 2 <= nLimit; ++i) strText.AppendFormat("%02x", i);
  return true;
}

bool CFakeKeys::ImportSessionKey(const uint8_t* pKey, uint32_t nLength) {
  m_imported.assign(pKey, pKey + nLength);
  return m_bImportOk;
}

void TakeKernelPayload(TWindowMessage& message) {
  const int32_t nCode = int32_t(message.wParam);
  const intptr_t lParam = message.lParam;
  switch (KernelPayloadOf(nCode)) {
    case EKernelPayload::eNone:
      return;
    case EKernelPayload::eText:
      message.strText = reinterpret_cast<CString*>(lParam)->Std();
      break;
    case EKernelPayload::eCell:
      message.strText = std::to_string(*reinterpret_cast<int32_t*>(lParam));
      break;
    case EKernelPayload::ePresence: {
      const auto* pChange = reinterpret_cast<TPresenceChange*>(lParam);
      message.strText = pChange->strUserName.Std() + ":" + std::to_string(pChange->nOldStatus) + "->" +
                        std::to_string(pChange->nNewStatus);
      break;
    }
    case EKernelPayload::eContactChange: {
      const auto* pChange = reinterpret_cast<TContactChange*>(lParam);
      message.strText = pChange->strOldUserName.Std() + "->" + pChange->strNewUserName.Std();
      break;
    }
    case EKernelPayload::eContact:
      message.strText = reinterpret_cast<CContact*>(lParam)->m_strUserName.Std();
      break;
    case EKernelPayload::eGroup:
      message.strText = reinterpret_cast<CContactGroup*>(lParam)->m_strName.Std();
      break;
    case EKernelPayload::eMessage:
      if (lParam) message.nMessageType = reinterpret_cast<CVoipSignalingMessageV2*>(lParam)->m_ieHeaderV2.nMessageType;
      break;
  }
  DeleteKernelPayload(nCode, lParam);
  message.lParam = 0;
}

void TakeAnswerPayload(TWindowMessage& message) {
  if (message.lParam == 0) return;
  auto* pMessage = reinterpret_cast<CVoipSignalingMessageV2*>(message.lParam);
  message.nMessageType = pMessage->m_ieHeaderV2.nMessageType;
  message.strText = std::to_string(pMessage->m_ieResultV1.nCode);
  message.lParam = 0;
  delete pMessage;
}

bool CFakeWindows::IsWindow(TWindowHandle hWnd) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (hWnd == m_hMain) return !m_windows.count(hWnd) || m_windows[hWnd];
  auto it = m_windows.find(hWnd);
  return it != m_windows.end() && it->second;
}

bool CFakeWindows::SendNotify(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
  if (!m_bSendOk) return false;
  TWindowMessage received{hWnd, nMessage, wParam, lParam, std::string()};
  // The receiver's part: read the payload and delete it.
  if (hWnd == m_hMain && nMessage == kKernelMessage)
    TakeKernelPayload(received);
  else if (nMessage == kAnswerMessage)
    TakeAnswerPayload(received);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.push_back(received);
  return true;
}

intptr_t CFakeWindows::Send(TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
  TWindowMessage received{hWnd, nMessage, wParam, 0, reinterpret_cast<const CString*>(wParam)->Std()};
  received.nMessageType = reinterpret_cast<const CVoipSignalingMessageV2*>(lParam)->m_ieHeaderV2.nMessageType;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.push_back(received);
  return 0;
}

std::vector<int32_t> CFakeWindows::Codes() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<int32_t> codes;
  for (const TWindowMessage& message : m_received)
    if (message.hWindow == m_hMain && message.nMessage == kKernelMessage) codes.push_back(int32_t(message.wParam));
  return codes;
}

std::vector<TWindowMessage> CFakeWindows::To(TWindowHandle hWnd) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<TWindowMessage> messages;
  for (const TWindowMessage& message : m_received)
    if (message.hWindow == hWnd) messages.push_back(message);
  return messages;
}

void CFakeWindows::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_received.clear();
}

CFakeHost::CFakeHost() {
  m_identity.strDomain = "phonaro.test";
  m_identity.strClientUrl = "http://client.phonaro.test";
  m_identity.bVersionKnown = true;
  m_identity.nMajor = 1;
  m_identity.nMinor = 0;
  m_identity.nBuild = 1;
  m_identity.strVersionText = "1.0 build 1";
  m_identity.strVersionValue = "1.0.1.0";
}

void CFakeHost::LogLine(const char* pszText) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_log.push_back(pszText);
}

std::vector<std::string> CFakeHost::LogLinesWith(const char* pszText) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> lines;
  for (const std::string& line : m_log)
    if (line.find(pszText) != std::string::npos) lines.push_back(line);
  return lines;
}

bool CFakeHost::GetSwitch(const char* pszName, CString* pValue) {
  CString strName = pszName;
  strName.MakeLower();
  auto it = m_switches.find(strName.Std());
  if (it == m_switches.end()) return false;
  if (pValue) *pValue = it->second.c_str();
  return true;
}

bool CFakeHost::GetMacAddress(uint8_t abAddress[6]) {
  const uint8_t abMac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::copy(abMac, abMac + 6, abAddress);
  return true;
}

bool CFakeHost::GetAdapterIpAddress(uint32_t& nAddress) {
  nAddress = 0x0A00000A;
  return true;
}

void CFakeHost::SendErrorReport(const CString& strTitle, const CString& strText) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_reports.emplace_back(strTitle.Std(), strText.Std());
}

bool CFakeHost::CreateGuidString(CString& strGuid) {
  strGuid.Format("00000000-0000-0000-0000-%012d", ++m_nGuids);
  return true;
}

void CFakeHost::GetUsageCounters(uint32_t anCounters[12]) {
  for (uint32_t i = 0; i < 12; ++i) anCounters[i] = 100 + i;
}

std::string CFakeHost::ProtectSecret(const CString& strSecret) {
  std::string strProtected = strSecret.Std();
  for (char& ch : strProtected) ch = char(ch ^ 0x5A);
  return strProtected;
}

CString CFakeHost::UnprotectSecret(const std::string& strProtected) {
  std::string strSecret = strProtected;
  for (char& ch : strSecret) ch = char(ch ^ 0x5A);
  return CString(strSecret);
}

std::unique_ptr<IKernelTransport> CFakeFactory::CreateTransport() {
  auto pTransport = std::make_unique<CFakeTransport>();
  m_pTransport = pTransport.get();
  return pTransport;
}

std::unique_ptr<IKernelResolver> CFakeFactory::CreateResolver() {
  auto pResolver = std::make_unique<CFakeResolver>();
  m_pResolver = pResolver.get();
  return pResolver;
}

std::unique_ptr<IKernelSessionKeys> CFakeFactory::CreateSessionKeys() {
  auto pKeys = std::make_unique<CFakeKeys>();
  m_pKeys = pKeys.get();
  return pKeys;
}

std::unique_ptr<IKernelSettings> CFakeFactory::CreateSettings(CSyncObject*) {
  auto pSettings = std::make_unique<CFakeSettings>();
  m_pSettings = pSettings.get();
  return pSettings;
}

}  // namespace Zel::Kernel::Testing
