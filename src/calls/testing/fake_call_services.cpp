/*
 * Provides tests with the services the calls use, without devices, network or cryptography. The
 * fakes note what they are asked to do as short texts or records, and switches such as bFailInit
 * or m_bFull make chosen steps fail. CFakeKernel ties them together: calls find it through the
 * services table, its channels map ids to owners, and the messages it is asked to send pile up in
 * m_sent. Time stands still until a test calls Advance, which moves the ticks and runs the timers
 * that have come due. Release frees a channel and deletes its owner.
 */
#include "calls/testing/fake_call_services.h"

#include <cstdio>
#include <cstdlib>

#include "calls/call.h"
#include "calls/call_group.h"
#include "calls/call_strings.h"
#include "calls/click2call.h"
#include "calls/sms_message.h"

namespace Zel::Calls::Testing {

namespace {

std::string Number(int64_t n) { return std::to_string(n); }

// The fake kernel's sounds carry their resource number as their size.
class CFakeSoundPlayer final : public ICallSoundPlayer {
 public:
  explicit CFakeSoundPlayer(std::vector<std::string>& journal) : m_journal(journal) {}
  bool Open(int, const char*, const TCallSound&) override { return true; }
  bool Play(const TCallSound& sound) override {
    m_journal.push_back("play " + Number(sound.nSize));
    return true;
  }
  void Stop() override { m_journal.push_back("stop"); }

 private:
  std::vector<std::string>& m_journal;
};

}  // namespace

// ---- Engine ----------------------------------------------------------------------

bool CFakeEngine::Init(const TSetup& setup, TFrameCallback pfnFrame) {
  // Noted before the failure switch is read, so a refused attempt is noted too.
  Note("init");
  if (m_shared.bFailInit) return false;
  m_setup = setup;
  // The text is copied, so it stays readable whatever becomes of the caller's pointer; null
  // becomes an empty string.
  m_strProfile = setup.pszProfile ? setup.pszProfile : "";
  m_pfnFrame = pfnFrame;
  m_bInitialized = true;
  return true;
}

bool CFakeEngine::InitConference(const TSetup& setup, TConferenceFrameCallback pfnFrame) {
  Note("init conference");
  if (m_shared.bFailInit) return false;
  m_setup = setup;
  m_pfnConferenceFrame = pfnFrame;
  m_bInitialized = true;
  return true;
}

bool CFakeEngine::Start(uint32_t nCodec, void* pFrameUser) {
  Note("start " + Number(nCodec));
  if (m_shared.bFailStart) return false;
  // EmitFrame hands this pointer back to the frame callback.
  m_pFrameUser = pFrameUser;
  m_bStarted = true;
  return true;
}

bool CFakeEngine::Stop() {
  // A conference engine is recognised by its callback, even if Start was never called. That
  // callback is not cleared here, so each Stop of a conference is noted, while a second Stop of an
  // ordinary engine is silent.
  if (m_bStarted || m_pfnConferenceFrame) Note("stop");
  m_bStarted = false;
  return true;
}

bool CFakeEngine::ChangeDevice(int nMicDevice, int nSpeakerDevice) {
  Note("devices " + Number(nMicDevice) + " " + Number(nSpeakerDevice));
  // The request is noted even when the switch makes it fail.
  return !m_shared.bFailChangeDevice;
}

bool CFakeEngine::ChangeCodec(uint32_t nCodec) {
  Note("codec " + Number(nCodec));
  return true;
}

// Keeps a copy of the latest frame only. The running count is what GetStatistics reports as
// received packets.
void CFakeEngine::WriteFrame(const uint8_t* pData, int nLength, uint16_t) {
  ++m_shared.nFramesWritten;
  m_shared.lastFrame.assign(pData, pData + nLength);
}

void CFakeEngine::MuteMicrophone(bool bMute) { Note(std::string("mute mic ") + (bMute ? "1" : "0")); }

void CFakeEngine::MuteSpeaker(bool bMute) { Note(std::string("mute speaker ") + (bMute ? "1" : "0")); }

bool CFakeEngine::InsertSound(const TCallSound& sound, bool bRepeat, uint32_t) {
  Note("insert " + Number(sound.nSize) + (bRepeat ? " repeat" : ""));
  return true;
}

void CFakeEngine::StopSoundInsertion() { Note("stop insertion"); }

bool CFakeEngine::InsertTone(char cTone, uint32_t) {
  Note(std::string("tone ") + cTone);
  return true;
}

void CFakeEngine::StartSilenceTicker() { Note("silence on"); }

void CFakeEngine::StopSilenceTicker() { Note("silence off"); }

void CFakeEngine::GetStatistics(TCallMediaStatistics& statistics) {
  // Everything but the packet count goes back to its default, so old values in the caller's struct
  // do not survive.
  statistics = TCallMediaStatistics();
  statistics.nPacketsReceived = uint32_t(m_shared.nFramesWritten);
}

void CFakeEngine::GetLevels(float& fMicPeak, float& fMicPower, float& fSpeakerPeak, float& fSpeakerPower) {
  // Four different values, so that a caller mixing up the outputs shows a wrong number.
  fMicPeak = -1;
  fMicPower = -2;
  fSpeakerPeak = -3;
  fSpeakerPower = -4;
}

// The buffer is left unwritten; the count of 0 tells the caller to read nothing from it.
void CFakeEngine::GetEchoFilter(float*, int, int& nCount) { nCount = 0; }

bool CFakeEngine::AddConferenceStream(void*, uint32_t nCodec, int& nStream) {
  Note("add stream " + Number(nCodec));
  if (m_shared.bFailAddStream) return false;
  // A refused stream uses up no number, and a removed stream's number is not given out again.
  nStream = m_nNextStream++;
  return true;
}

void CFakeEngine::ActivateConferenceStream(int nStream) { Note("activate " + Number(nStream)); }

void CFakeEngine::RemoveConferenceStream(int nStream) { Note("remove stream " + Number(nStream)); }

// Unlike WriteFrame, this notes each frame and leaves the frame count alone, so conference frames
// do not show in GetStatistics.
void CFakeEngine::WriteConferenceFrame(int nStream, const uint8_t* pData, int nLength, uint16_t) {
  Note("conference frame " + Number(nStream));
  m_shared.lastFrame.assign(pData, pData + nLength);
}

// Lets a test play the engine's outgoing side. The callback runs on the test's own thread before
// this returns, and a frame is dropped without a sign before Start or after Stop.
void CFakeEngine::EmitFrame(uint8_t* pData, int nLength) {
  if (m_bStarted && m_pfnFrame) m_pfnFrame(m_pFrameUser, pData, nLength);
}

// Works from Init on, started or not, because events depend only on the callback in the setup.
void CFakeEngine::EmitEvent(int nEvent, uint32_t nValue) {
  if (m_setup.pfnEvent) m_setup.pfnEvent(m_setup.pEventUser, nEvent, nValue);
}

// The conference callback gets the event user of the setup, not the frame user given to Start, and
// does not need a started engine.
void CFakeEngine::EmitConferenceFrame(int nStream, uint8_t* pData, int nLength) {
  if (m_pfnConferenceFrame) m_pfnConferenceFrame(m_setup.pEventUser, nStream, pData, nLength);
}

// ---- Session keys ----------------------------------------------------------------

bool CFakeSessionKey::AcquireContext(const char* pszContainer, uint32_t nProviderType) {
  // The container name must not be null, since it is appended to a std::string.
  m_shared.journal.push_back(std::string("acquire ") + pszContainer + " " + Number(nProviderType));
  return !m_shared.bFailAcquire;
}

// Gives the fixed bytes A0 to A3. On refusal the length is left as it was, so callers must go by
// the result.
bool CFakeSessionKey::GetPublicKeyBlob(uint8_t* pBuffer, uint32_t nCapacity, uint32_t& nLength) {
  if (m_shared.bFailPublicKey || nCapacity < 4) return false;
  for (uint32_t i = 0; i < 4; ++i) pBuffer[i] = uint8_t(0xA0 + i);
  nLength = 4;
  return true;
}

bool CFakeSessionKey::ImportSessionKey(const uint8_t*, uint32_t nLength) {
  // Only the length is noted; the blob itself is never looked at.
  m_shared.journal.push_back("import " + Number(nLength));
  return !m_shared.bFailImport;
}

bool CFakeSessionKey::CreateSessionKey(const uint8_t*, uint32_t, uint8_t* pOut, uint32_t nCapacity,
                                       uint32_t& nLength) {
  // The peer's blob has no influence: success always gives the eight bytes 50 to 57 (hex), so a
  // test can predict the key message.
  m_shared.journal.push_back("create");
  if (m_shared.bFailCreate || nCapacity < 8) return false;
  for (uint32_t i = 0; i < 8; ++i) pOut[i] = uint8_t(0x50 + i);
  nLength = 8;
  return true;
}

// ---- Platform --------------------------------------------------------------------

bool CFakePlatform::NotifyWindow(TCallWindow hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam) {
  TNotification notification;
  notification.nMessage = nMessage;
  notification.nCode = int32_t(wParam);
  notification.nValue = lParam;
  if (m_fnWindow) {
    if (!m_fnWindow(hWnd, nMessage, wParam, lParam)) return false;
    m_notifications.push_back(notification);
    return true;
  }
  // The heap objects of the call and click-to-call messages.
  const bool bCall = nMessage == 0x8006;
  // The same code number can mean different things in the two kinds of message, so the message
  // decides which table is asked whether lParam carries a text.
  const bool bText = bCall ? CallCodeCarriesText(int32_t(wParam)) : CClick2Call::CodeCarriesText(int32_t(wParam));
  if (bText) {
    // The sender must have made this CString with new, as ownership ends here. The recorded value
    // is set to 0 so that no pointer to the deleted text remains.
    CString* pText = reinterpret_cast<CString*>(lParam);
    notification.strText = pText->Std();
    delete pText;
    notification.nValue = 0;
  } else if (bCall && wParam == eCallCodeToHistoryCopy) {
    // This code hands over a whole copied call. Its display name is read before the copy is
    // deleted.
    CCall* pCopy = reinterpret_cast<CCall*>(lParam);
    notification.strText = pCopy->GetDisplayName().Std();
    notification.bCallCopy = true;
    delete pCopy;
    notification.nValue = 0;
  }
  m_notifications.push_back(notification);
  return true;
}

bool CFakePlatform::GetMacAddress(uint8_t abAddress[6]) {
  for (int i = 0; i < 6; ++i) abAddress[i] = uint8_t(0x10 + i);
  return true;
}

bool CFakePlatform::CreateGuidString(CString& strGuid) {
  // A refusal uses up no number, so the texts that are given out stay consecutive.
  if (!m_bGuids) return false;
  strGuid.Format("{GUID-%d}", ++m_nGuids);
  return true;
}

bool CFakePlatform::GetProductVersion(int32_t& nMajor, int32_t& nMinor, int32_t& nBuild) {
  nMajor = 4;
  nMinor = 2;
  nBuild = 100;
  return true;
}

bool CFakePlatform::ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) {
  const int nStart = strXml.Find("<Status>");
  if (nStart < 0) return false;
  // The offset 8 is the length of "<Status>". atoi stops at the next tag, so "<Status>2</Status>"
  // gives 2, and text that is no number gives 0.
  nStatus = std::atoi(strXml.Mid(nStart + 8).GetString());
  return true;
}

// Keeps the contract of the system platform: -1 for an empty list, the first matching index, and 0
// for a name that is not found.
int32_t CFakePlatform::ResolveAudioDevice(int32_t nKind, const CString& strName) {
  const std::vector<std::string>& names = nKind == eDeviceInput ? m_inputs : m_outputs;
  if (names.empty()) return -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == strName.Std()) return int32_t(i);
  return 0;
}

CString CFakePlatform::GetAudioDeviceName(int32_t nKind, int32_t nDevice) {
  const std::vector<std::string>& names = nKind == eDeviceInput ? m_inputs : m_outputs;
  // The sign is tested before the cast, as a negative index would turn into a huge size_t.
  return nDevice >= 0 && size_t(nDevice) < names.size() ? CString(names[size_t(nDevice)]) : CString();
}

std::unique_ptr<ICallEngine> CFakePlatform::CreateVoiceEngine() {
  // A test's own factory replaces the default completely, so such an engine is not built on
  // m_engines.
  if (m_fnVoiceEngines) return m_fnVoiceEngines();
  return std::make_unique<CFakeEngine>(m_engines);
}

std::unique_ptr<ICallSoundPlayer> CFakePlatform::CreateSoundPlayer() {
  if (m_fnSoundPlayers) return m_fnSoundPlayers();
  return std::make_unique<CFakeSoundPlayer>(m_sounds);
}

std::unique_ptr<ICallSessionKey> CFakePlatform::CreateSessionKey() {
  if (m_fnSessionKeys) return m_fnSessionKeys();
  return std::make_unique<CFakeSessionKey>(m_keys);
}

std::vector<std::string> CFakePlatform::LogLinesWith(const std::string& strPart) const {
  std::vector<std::string> lines;
  for (const std::string& line : m_log)
    if (line.find(strPart) != std::string::npos) lines.push_back(line);
  return lines;
}

// Gives the codes of one message in the order they were recorded, repeats included, so tests can
// compare whole sequences.
std::vector<int32_t> CFakePlatform::Codes(uint32_t nMessage) const {
  std::vector<int32_t> codes;
  for (const TNotification& notification : m_notifications)
    if (notification.nMessage == nMessage) codes.push_back(notification.nCode);
  return codes;
}

// ---- Texts -----------------------------------------------------------------------

CString CFakeTexts::LoadString(uint32_t nId) {
  const char* pszText = CallStringEnglish(nId);
  // An id without an English text gives an empty string.
  return pszText ? CString(pszText) : CString();
}

CString CFakeTexts::FormatMoneyAmount(int64_t nAmount) {
  CString strText;
  // 1500000 first becomes "EUR 1.500000"; the loop below then drops zeros until two decimals are
  // left, giving "EUR 1.50".
  strText.Format("EUR %lld.%06lld", static_cast<long long>(nAmount / 1000000),
                 static_cast<long long>(std::llabs(nAmount % 1000000)));
  // Two to six decimals.
  while (strText.GetLength() > 0 && strText.Right(1) == "0" && strText.Find('.') < strText.GetLength() - 3)
    strText = strText.Left(strText.GetLength() - 1);
  return strText;
}

CString CFakeTexts::FormatLongDate(int nYear, int nMonth, int nDay) {
  CString strText;
  strText.Format("%d/%d/%d", nDay, nMonth, nYear);
  return strText;
}

CString CFakeTexts::FormatShortTime(int nHour, int nMinute, int) {
  // A fixed format without seconds, so results do not depend on the machine's locale.
  CString strText;
  strText.Format("%02d:%02d", nHour, nMinute);
  return strText;
}

// ---- Channels --------------------------------------------------------------------

bool CFakeChannels::Take(void* pOwner, int32_t& nId, bool bClick2Call) {
  // Takes the lowest free id from 0 to 63: with 0 and 2 in use it gives 1. m_bFull refuses at
  // once, even with an empty table.
  if (m_bFull) return false;
  for (int32_t i = 0; i < 64; ++i) {
    if (m_entries.count(i)) continue;
    // The owner must have been turned into void* from a CSignalingObject pointer. Casting back
    // from another type's pointer would not adjust the address.
    m_entries[i] = {static_cast<CSignalingObject*>(pOwner), bClick2Call};
    nId = i;
    // Runs after the entry and nId are set, so the hook can already look the owner up by its id.
    if (m_fnRegistered) m_fnRegistered(i, m_entries[i].pOwner);
    return true;
  }
  return false;
}

CCall* CFakeChannels::CallOn(int32_t nId) const {
  auto it = m_entries.find(nId);
  // Null both for a free id and for an owner of another kind, such as a click-to-call; callers use
  // this to tell the kinds apart.
  return it == m_entries.end() ? nullptr : dynamic_cast<CCall*>(it->second.pOwner);
}

CClick2Call* CFakeChannels::Click2CallOn(int32_t nId) const {
  auto it = m_entries.find(nId);
  return it == m_entries.end() ? nullptr : dynamic_cast<CClick2Call*>(it->second.pOwner);
}

bool CFakeChannels::AllocateOutboundPstnChannel(void* pOwner, int32_t& nId, TMediaInfo& offer) {
  if (!Take(pOwner, nId, false)) return false;
  // Ids stay below 64 and fill the low six bits, so 0x40 sets a separate bit: channel 5 gives
  // 0x45.
  offer.nChannelByte = uint32_t(nId) | 0x40;
  return true;
}

bool CFakeChannels::AllocateInboundPstnChannel(void* pOwner, uint32_t nRequested, int32_t& nId, TMediaInfo& media) {
  // An inbound call gets exactly the id asked for or nothing; no other free id is tried. The range
  // is checked while the value is still unsigned, before the casts.
  if (m_bFull || nRequested >= 64 || m_entries.count(int32_t(nRequested))) return false;
  m_entries[int32_t(nRequested)] = {static_cast<CSignalingObject*>(pOwner), false};
  nId = int32_t(nRequested);
  if (m_fnRegistered) m_fnRegistered(nId, m_entries[nId].pOwner);
  media.nChannelByte = nRequested | 0x40;
  return true;
}

bool CFakeChannels::BindChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) {
  // Reads like "bind 3 port 4000 key", with "clear" in place of "key" when no key is given. The
  // line is written even if the bind is set to fail.
  m_journal.push_back("bind " + Number(nId) + " port " + Number(peer.nPublicPort) + (pKey ? " key" : " clear"));
  return !m_bFailBind;
}

bool CFakeChannels::UpdateChannelMedia(int32_t nId, const TMediaInfo& peer, ICallSessionKey* pKey) {
  m_journal.push_back("update " + Number(nId) + " port " + Number(peer.nPublicPort) + (pKey ? " key" : " clear"));
  return true;
}

bool CFakeChannels::GetChannelAddress(int32_t, uint32_t& nAddress, uint16_t& nPort) {
  nAddress = 0x0100007F;
  nPort = 4000;
  return true;
}

int32_t CFakeChannels::StartOutboundP2PChannel(void* pOwner, int32_t& nId, TMediaInfo& offer, uint32_t, int32_t) {
  // Only the status for no free id keeps the channel from being taken. Other statuses are returned
  // with the channel already held by the owner.
  if (m_nOutboundStatus == eStartNoFreeCallId || !Take(pOwner, nId, false)) return eStartNoFreeCallId;
  offer.nChannelByte = uint32_t(nId) | 0x40;
  return m_nOutboundStatus;
}

bool CFakeChannels::ConnectP2PChannel(int32_t nId, const TMediaInfo&, ICallSessionKey* pKey, int32_t nPathMode,
                                      const uint32_t* pProxyValue) {
  m_journal.push_back("connect " + Number(nId) + " mode " + Number(nPathMode) + (pKey ? " key" : " clear") +
                      (pProxyValue ? " proxy" : ""));
  return true;
}

int32_t CFakeChannels::StartInboundP2PChannel(void* pOwner, const TMediaInfo& offer, uint64_t, uint32_t,
                                              int32_t& nId, TMediaInfo& reply, int32_t, const uint32_t* pProxyValue,
                                              uint32_t, int32_t) {
  // Unlike the outbound start, a status other than these two returns before a channel is taken, so
  // nId and the reply stay untouched.
  if (m_nInboundStatus != eStartOk && m_nInboundStatus != eStartWaitForResult) return m_nInboundStatus;
  if (!Take(pOwner, nId, false)) return eStartNoFreeCallId;
  m_journal.push_back("inbound " + Number(nId) + " codec " + Number(offer.anCodecs[0]) + (pProxyValue ? " proxy" : ""));
  reply.nChannelByte = uint32_t(nId) | 0x40;
  return m_nInboundStatus;
}

bool CFakeChannels::SetChannelCrypto(int32_t nId, ICallSessionKey* pKey) {
  m_journal.push_back("crypto " + Number(nId) + (pKey ? " key" : " clear"));
  return !m_bFailCrypto;
}

void CFakeChannels::StartChannelKeepAlive(int32_t nId) { m_journal.push_back("keepalive on " + Number(nId)); }

void CFakeChannels::StopChannelKeepAlive(int32_t nId) { m_journal.push_back("keepalive off " + Number(nId)); }

bool CFakeChannels::SendMedia(int32_t, uint16_t nSequence, uint8_t*, int32_t, CString& strError) {
  // The sequence number is kept even if the send is made to fail, so tests see each attempt. The
  // frame's bytes are not kept.
  m_mediaSequences.push_back(nSequence);
  if (m_bFailSend) strError = "no route";
  return !m_bFailSend;
}

bool CFakeChannels::SetChannelCodec(int32_t, uint32_t nCodec) {
  // Codecs are accepted unless the test has put them on the refused list.
  for (uint32_t nRefused : m_refusedCodecs)
    if (nRefused == nCodec) return false;
  return true;
}

bool CFakeChannels::ReuseChannelForPstn(int32_t nId, TMediaInfo& offer) {
  if (m_bFailReuse) return false;
  offer.nChannelByte = uint32_t(nId) | 0x40;
  return true;
}

bool CFakeChannels::AllocateChannel(void* pOwner, int32_t& nId) { return Take(pOwner, nId, true); }

// ---- Kernel ----------------------------------------------------------------------

CFakeKernel::CFakeKernel()
    : m_clock(1700000000), m_platform(m_ticks), m_lock(), m_timers(&m_ticks), m_pGroups(new CCallGroupTable) {
  // The services hold addresses of this object's members, so the kernel must stay in place and
  // outlive the calls that use it. The timers were given the same tick source that Advance moves.
  m_services.pPlatform = &m_platform;
  m_services.pTexts = &m_texts;
  m_services.files.pFiles = &m_files;
  m_services.files.pClock = &m_clock;
  m_services.files.fnDataFolder = [](CString& strFolder) {
    strFolder = "data";
    return true;
  };
}

CFakeKernel::~CFakeKernel() {
  // Calls and click-to-calls still on channels are the test's to delete.
}

uint32_t CFakeKernel::GetServerKey(uint8_t* pBuffer, uint32_t nCapacity) {
  // The result is the number of bytes written; 0 means the buffer was too small and was left
  // alone.
  if (nCapacity < 16) return 0;
  for (uint32_t i = 0; i < 16; ++i) pBuffer[i] = uint8_t(i);
  return 16;
}

bool CFakeKernel::GetPublicKeyHex(CString& strText, int) {
  strText = "0a0b0c";
  return true;
}

const TCallSound* CFakeKernel::GetSound(uint32_t nResource) {
  TCallSound& sound = m_sounds[nResource];
  static const uint8_t kSilence[4] = {};
  sound.pData = kSilence;
  // The size only identifies the sound in the notes of the fakes. The data behind it is four bytes
  // long, so nobody may read nSize bytes from it.
  sound.nSize = nResource;
  return &sound;
}

CCall* CFakeKernel::FindCall(int32_t nId) { return m_channels.CallOn(nId); }

int32_t CFakeKernel::GetConnectedCallId() {
  // Gives the first connected call in the table's order, and -1 when there is none; click-to-calls
  // are skipped because CallOn gives null for them.
  for (const auto& entry : m_channels.m_entries) {
    CCall* pCall = m_channels.CallOn(entry.first);
    if (pCall && pCall->GetState() == eCallConnected) return entry.first;
  }
  return -1;
}

void CFakeKernel::HangupCall(int32_t nId, const CString& strText, int32_t nCause, int32_t nCleanupDelayMs) {
  // The id is tried as a call, then as a group, then as a click-to-call, and the first match ends
  // the search. Only a call receives the cleanup delay, and an unknown id does nothing.
  if (CCall* pCall = FindCall(nId))
    pCall->Hangup(nCause, strText, nCleanupDelayMs);
  else if (CCallGroup* pGroup = m_pGroups->Find(nId))
    pGroup->Hangup(nCause, strText);
  else if (CClick2Call* pClick2Call = m_channels.Click2CallOn(nId))
    pClick2Call->End(strText, nCause);
}

// Appends the basic entry. The Send methods call this first and then fill in the rest through
// m_sent.back(), so nothing may be appended in between.
bool CFakeKernel::Record(CCall& call, int32_t nType) {
  TSentCallMessage sent;
  sent.nType = nType;
  sent.nCallId = call.GetCallId();
  m_sent.push_back(sent);
  return true;
}

bool CFakeKernel::SendCallStart(CCall& call, const TMediaInfo& offer) {
  Record(call, 301);
  m_sent.back().bMedia = true;
  m_sent.back().media = offer;
  // The call's flags are copied as they are at this moment; later changes to the call do not alter
  // the record.
  m_sent.back().bUseProxy = call.UsesP2PProxy();
  m_sent.back().bOverruleForwarding = call.OverrulesForwarding();
  return true;
}

bool CFakeKernel::SendInboundCallReply(CCall& call, const TMediaInfo* pAnswer, const int32_t* pEndCause) {
  Record(call, 302);
  // Answer and end cause are both optional; a missing one leaves the entry's default in place.
  if (pAnswer) {
    m_sent.back().bMedia = true;
    m_sent.back().media = *pAnswer;
  }
  if (pEndCause) m_sent.back().nCause = *pEndCause;
  return true;
}

bool CFakeKernel::SendCallEnd(CCall& call, bool bResponseRequired, int32_t nCause, const CString* pText) {
  Record(call, 305);
  m_sent.back().bResponseRequired = bResponseRequired;
  m_sent.back().nCause = nCause;
  if (pText) m_sent.back().strText = pText->Std();
  return true;
}

bool CFakeKernel::SendCallMedia(CCall& call, const TMediaInfo& offer) {
  Record(call, 309);
  m_sent.back().bMedia = true;
  m_sent.back().media = offer;
  return true;
}

bool CFakeKernel::SendClick2CallEnd(CClick2Call& click2Call, bool bResponseRequired, int32_t nCause,
                                    const CString* pText) {
  // Built by hand because Record takes a CCall. The type is the same 305 as for a call's end, so
  // SentSummary prints both alike.
  TSentCallMessage sent;
  sent.nType = 305;
  sent.nCallId = click2Call.GetId();
  sent.bResponseRequired = bResponseRequired;
  sent.nCause = nCause;
  if (pText) sent.strText = pText->Std();
  m_sent.push_back(sent);
  return true;
}

bool CFakeKernel::SendSignalingMessage(CVoipSignalingMessageV2& message) {
  m_messages.push_back(message);
  // A copy holds the elements only; the header is the kernel's to stamp.
  m_messages.back().m_ieHeaderV2 = message.m_ieHeaderV2;
  return true;
}

// There is one due time per message object, so setting it again replaces the old one. The table
// holds plain pointers: the timer must be killed before the object is deleted, or Advance would
// call into freed memory.
void CFakeKernel::SetSmsTimer(CSmsMessage& sms, uint32_t nDelayMs) { m_smsDue[&sms] = m_ticks.m_nNow + nDelayMs; }

void CFakeKernel::KillSmsTimer(CSmsMessage& sms) { m_smsDue.erase(&sms); }

void CFakeKernel::Advance(uint32_t nMs) {
  // Small steps, so that each timer fires at its own time; long spans in
  // steps of a second. The lock is taken once for the whole span, as a
  // test runs on one thread: under Wine each taking of the mutex is a call
  // to the server, and hours of steps took it tens of thousands of times.
  const uint32_t kStepMs = nMs <= 60000 ? 20 : 1000;
  CSingleLock lock(&m_lock, TRUE);
  while (nMs > 0) {
    // The last step may be shorter, so the total is exact: 50 ms runs as 20, 20 and 10, and 90000
    // ms as 90 steps of a second.
    const uint32_t nStep = nMs < kStepMs ? nMs : kStepMs;
    // The ticks move before the timers are checked, so a timer due at the end of the step fires
    // within it. m_clock is not moved here.
    m_ticks.m_nNow += nStep;
    nMs -= nStep;
    uint32_t anKey[4];
    while (m_timers.GetExpiredTimer(anKey[0], anKey[1], anKey[2], anKey[3])) {
      // The owner is looked up afresh for each timer, since an earlier handler may have freed the
      // channel. A timer fires only if the kind of owner in its key matches what is on the channel
      // now; otherwise it is dropped.
      CCall* pCall = m_channels.CallOn(int32_t(anKey[1]));
      CClick2Call* pClick2Call = m_channels.Click2CallOn(int32_t(anKey[1]));
      if (anKey[0] == kCallTimerOwner && pCall)
        pCall->OnTimer(anKey[2]);
      else if (anKey[0] == CClick2Call::kTimerOwner && pClick2Call)
        pClick2Call->OnTimer(anKey[2]);
    }
    for (auto it = m_smsDue.begin(); it != m_smsDue.end();) {
      // The signed difference keeps the order right when the ticks wrap: at FFFFFFFB (hex) a
      // message due at 5 gives -10, so it is not yet due.
      if (int32_t(m_ticks.m_nNow - uint32_t(it->second)) < 0) {
        ++it;
        continue;
      }
      CSmsMessage* pSms = it->first;
      // The entry is removed before the handler runs, so a timer set again from within the handler
      // is a new entry and is not lost.
      it = m_smsDue.erase(it);
      pSms->OnTimer(1);
    }
  }
}

std::vector<std::string> CFakeKernel::SentSummary() const {
  std::vector<std::string> summary;
  for (const TSentCallMessage& sent : m_sent) {
    std::string strLine = Number(sent.nType);
    // An end message reads like "305 r1 c16": whether a response is required, then the cause. A
    // 302 shows a cause only if it is not -1, and other types are just their number.
    if (sent.nType == 305) strLine += std::string(" r") + (sent.bResponseRequired ? "1" : "0") + " c" + Number(sent.nCause);
    if (sent.nType == 302 && sent.nCause != -1) strLine += " c" + Number(sent.nCause);
    summary.push_back(strLine);
  }
  return summary;
}

void CFakeKernel::Release(int32_t nId) {
  auto it = m_channels.m_entries.find(nId);
  if (it == m_channels.m_entries.end()) return;
  // Owner and call are looked up before the channel is freed, because both lookups need its entry.
  CSignalingObject* pOwner = it->second.pOwner;
  CCall* pCall = m_channels.CallOn(nId);
  m_channels.Free(nId);
  // An owner that is not a call belongs to no group, so deleting it is all that is left to do.
  if (!pCall) {
    delete pOwner;
    return;
  }
  // Read before the call is deleted, since the group is reached through it.
  CCallGroup* pGroup = pCall->GetCallGroup();
  delete pCall;
  // The last member's release ends the group.
  bool bEmpty = false;
  // The comma runs RemoveCall first and then tests the flag it has set. Without a group neither
  // part runs.
  if (pGroup && (pGroup->RemoveCall(uint32_t(nId), bEmpty), bEmpty)) m_pGroups->Remove(pGroup);
}

CVoipSignalingMessageV2 MakeMessage(int32_t nType) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = nType;
  return message;
}

}  // namespace Zel::Calls::Testing
