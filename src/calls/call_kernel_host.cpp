/*
 * Lets calls use the kernel and lets the kernel own the calls' parts. Most requests are forwarded;
 * objects the kernel holds by interface are narrowed with dynamic_cast, so one of another class
 * reaches the calls as null. SMS timers also run the other way: the timer queue carries a number,
 * and the host's map turns it back into the message when the timer expires. The factory keeps the
 * host it makes together with the conference, which is handed a plain pointer to it.
 */
#include "calls/call_kernel_host.h"

#include "afx/afxmt.h"
#include "base/timerqueue.h"
#include "calls/call.h"
#include "calls/call_conference.h"
#include "calls/call_group.h"
#include "calls/sms_message.h"

CCallSound::CCallSound(std::vector<uint8_t> data, uint16_t nChannels, uint32_t nSampleRate, uint16_t nBitsPerSample)
    : m_data(std::move(data)) {
  // The sound points into m_data, so the bytes must not be resized or replaced while it is in use.
  m_sound.pData = m_data.empty() ? nullptr : m_data.data();
  m_sound.nSize = uint32_t(m_data.size());
  m_sound.nChannels = nChannels;
  m_sound.nSampleRate = nSampleRate;
  m_sound.nBitsPerSample = nBitsPerSample;
}

// ---- The kernel as the calls use it ------------------------------------------------

CKernelCallHost::CKernelCallHost(CKernel& kernel, ICallChannels& channels, const TCallServices& services)
    : m_kernel(kernel), m_channels(channels), m_services(services) {
  m_kernel.SetSmsTimers(this);
}

CKernelCallHost::~CKernelCallHost() = default;

uint32_t CKernelCallHost::GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) {
  return m_kernel.GetServerKey(pBuffer, nCapacity);
}

bool CKernelCallHost::GetPublicKeyHex(CString& strText, int nLimit) {
  return m_kernel.GetSessionKeys().GetPublicKeyHex(strText, nLimit);
}

const TCallSound* CKernelCallHost::GetSound(uint32_t nResource) {
  // Calls name a sound by resource number, the kernel by its position in kSoundResources. An
  // unlisted number and a sound that is not there both give null.
  for (size_t i = 0; i < CKernel::kSoundResources.size(); ++i) {
    if (CKernel::kSoundResources[i] != nResource) continue;
    auto* pSound = dynamic_cast<CCallSound*>(m_kernel.GetSound(i));
    return pSound ? &pSound->Sound() : nullptr;
  }
  return nullptr;
}

CCall* CKernelCallHost::FindCall(int32_t nId) { return dynamic_cast<CCall*>(m_kernel.FindCall(nId)); }

CCallConference* CKernelCallHost::GetConference() {
  return dynamic_cast<CCallConference*>(m_kernel.GetConference());
}

CCallGroupTable* CKernelCallHost::GetCallGroupTable() {
  return dynamic_cast<CCallGroupTable*>(m_kernel.GetCallGroupTable());
}

// The calls end their own calls: this client's end.
bool CKernelCallHost::SendCallEnd(CCall& call, bool bResponseRequired, int32_t nCause, const CString* pText) {
  return m_kernel.SendCallEnd(call, bResponseRequired, nCause, eEndLocationLocal, pText);
}

bool CKernelCallHost::SendClick2CallEnd(CClick2Call& click2Call, bool bResponseRequired, int32_t nCause,
                                        const CString* pText) {
  return m_kernel.SendClick2CallEnd(click2Call, bResponseRequired, nCause, eEndLocationLocal, pText);
}

bool CKernelCallHost::SendSignalingMessage(CVoipSignalingMessageV2& message) {
  int32_t nRoute = IKernelTransport::eRouteServer;
  return m_kernel.SendSignalingMessage(message, nRoute, nullptr, -1);
}

void CKernelCallHost::SetSmsTimer(CSmsMessage& sms, uint32_t nDelayMs) {
  uint32_t nNumber = 0;
  // A message that already has an entry keeps its number. Zero means none was found, which works
  // because numbering starts at 1: two messages get 1 and 2, and setting the first again reuses 1.
  for (const auto& entry : m_smsByNumber)
    if (entry.second == &sms) nNumber = entry.first;
  if (nNumber == 0) {
    nNumber = m_nNextSms++;
    m_smsByNumber[nNumber] = &sms;
  }
  m_kernel.GetTimerQueue().SetTimer(tmrSmsSession, nNumber, 1, 0, nDelayMs, false);
}

void CKernelCallHost::KillSmsTimer(CSmsMessage& sms) {
  for (auto it = m_smsByNumber.begin(); it != m_smsByNumber.end(); ++it) {
    if (it->second != &sms) continue;
    // The key must match the one SetSmsTimer used. The map holds plain pointers, so a message must
    // leave it before it is destroyed.
    m_kernel.GetTimerQueue().KillTimer(tmrSmsSession, it->first, 1, 0);
    m_smsByNumber.erase(it);
    return;
  }
}

void CKernelCallHost::OnSmsTimer(uint32_t nSms, uint32_t nTimer) {
  auto it = m_smsByNumber.find(nSms);
  if (it == m_smsByNumber.end()) return;
  CSmsMessage* pSms = it->second;
  // The entry goes before the handler runs, so that a timer set inside OnTimer gets a fresh entry
  // which this erase cannot remove.
  m_smsByNumber.erase(it);
  pSms->OnTimer(nTimer);
}

// ---- The kernel's factory ------------------------------------------------------------

CCallKernelFactory::CCallKernelFactory(IKernelFactory& inner, const TCallServices& services, TChannelsOf fnChannels,
                                       TSoundLoader fnSounds)
    : m_inner(inner),
      m_services(services),
      m_fnChannels(std::move(fnChannels)),
      m_fnSounds(std::move(fnSounds)),
      m_objects(services) {}

CCallKernelFactory::~CCallKernelFactory() = default;

std::unique_ptr<IKernelCallGroupTable> CCallKernelFactory::CreateCallGroupTable() {
  return std::make_unique<CCallGroupTable>();
}

std::unique_ptr<IKernelConference> CCallKernelFactory::CreateConference(CKernel* pKernel) {
  // The host must exist before the conference that takes its address. Another call would replace
  // and destroy it, so one factory serves one kernel.
  m_pHost = std::make_unique<CKernelCallHost>(*pKernel, m_fnChannels(*pKernel), m_services);
  return std::make_unique<CCallConference>(m_pHost.get());
}

std::unique_ptr<IKernelSound> CCallKernelFactory::LoadSound(uint32_t nResource) {
  return m_fnSounds ? m_fnSounds(nResource) : nullptr;
}
