/*
 * Plays scripted steps on a call against a fake kernel and turns the outcome into blank-separated
 * text that tests can compare. ExpectPaths gives each path a fresh harness, sets its switches,
 * lets Run play the steps, then checks the summaries and the call's end. In Run a start step makes
 * the call and puts it in m_pCall, where later steps find it. Messages come from the small
 * builders, which fill an element and mark it present as two separate acts. Calls made by NewCall
 * also go into m_calls, from which the destructor cleans up.
 */
#include "calls/tests/call_fixture.h"

#include "records/record_file.h"


namespace Zel::Calls::Testing {

namespace {

// The blank goes in only once the text is non-empty, so {"a", "b"} gives "a b", an empty list
// gives "", and empty parts at the front leave no trace.
std::string Join(const std::vector<std::string>& parts) {
  std::string strText;
  for (const std::string& part : parts) strText += (strText.empty() ? "" : " ") + part;
  return strText;
}

}  // namespace

CCallHarness::~CCallHarness() {
  // Calls on channels are released as the main window does; the others
  // (starts that failed) are the creator's to delete.
  for (CCall* pCall : m_calls) {
    bool bOnChannel = false;
    for (const auto& entry : kernel.m_channels.m_entries) bOnChannel |= kernel.m_channels.CallOn(entry.first) == pCall;
    if (!bOnChannel) delete pCall;
  }
  // The ids are copied before anything is released, so Release may take entries out of m_entries
  // without upsetting a loop over it.
  std::vector<int32_t> ids;
  for (const auto& entry : kernel.m_channels.m_entries) ids.push_back(entry.first);
  for (int32_t nId : ids) kernel.Release(nId);
}

CCall* CCallHarness::NewCall() {
  // The credit travels as two halves, low unsigned and high signed: 0x100000002 becomes 2 and 1,
  // and -1 becomes 0xFFFFFFFF and -1. Set m_nCredit before the start step, since it is read only
  // here.
  CCall* pCall = new CCall(nullptr, "creation", kWindow, kCallMessage, &kernel, false, "Speaker B", "Microphone A",
                           true, uint32_t(uint64_t(m_nCredit) & 0xFFFFFFFFu), int32_t(uint64_t(m_nCredit) >> 32));
  m_calls.push_back(pCall);
  return pCall;
}

CVoipSignalingMessageV2 CCallHarness::Offer(int32_t nMediaPort) const {
  CVoipSignalingMessageV2 message = MakeMessage(MT_CALL_SETUP);
  message.m_ieCallIdV1 = {true, 7};
  message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
  TMediaInfo& media = message.m_ieMediaInfoV2;
  media.dwPublicAddress = 0x0200007F;
  media.nPublicPort = uint32_t(nMediaPort);
  // The count must match the anCodecs slots filled below it.
  media.nCodecCount = 3;
  media.anCodecs[0] = 8;
  media.anCodecs[1] = 2;
  media.anCodecs[2] = 1;
  media.bEncrypted = 1;
  // The media element is marked present even when nMediaPort is 0, so such an offer differs only
  // in its port.
  message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  message.m_ieSourceV3 = {1, false, "31201234567", false, 0};
  message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  message.m_ieClientIdentifierV1.nId = 0x1122334455667788ull;
  message.SetPresent(CVoipSignalingMessageV2::eClientIdentifierV1);
  message.m_ieCryptoKeyV1.nLength = 4;
  message.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
  message.SetPresent(CVoipSignalingMessageV2::eSAREnabledV1);
  return message;
}

CVoipSignalingMessageV2 CCallHarness::Answer(int32_t nResult) const {
  CVoipSignalingMessageV2 message = MakeMessage(MT_CALL_REPLY);
  message.m_ieResultV1.nCode = uint32_t(nResult);
  message.m_ieResultV1.strText = "result text";
  message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  // Only result 1 brings media and, with m_bAnswerKey, a key. Answer(17) carries the code and its
  // text, so clearing m_bAnswerKey changes nothing there.
  if (nResult == 1) {
    TMediaInfo& media = message.m_ieMediaInfoV2;
    media.dwPublicAddress = 0x0200007F;
    media.nPublicPort = 5000;
    media.nCodecCount = 2;
    media.anCodecs[0] = 2;
    media.anCodecs[1] = 1;
    media.bEncrypted = 1;
    message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
    if (m_bAnswerKey) {
      message.m_ieCryptoKeyV1.nLength = 8;
      message.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
    }
  }
  // This stands outside the branch above, so a refusing answer names its party too.
  if (m_nAnswerPartyType != 0) {
    message.m_ieSourceV3 = {uint32_t(m_nAnswerPartyType), false, "peer", false, 0};
    message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  }
  return message;
}

CVoipSignalingMessageV2 CCallHarness::EndMessage(int32_t nCause, bool bResponseRequired) const {
  CVoipSignalingMessageV2 message = MakeMessage(MT_CALL_RELEASE);
  // Cause 0 is a real cause and is sent; only a negative one leaves the element out.
  if (nCause >= 0) {
    message.m_ieEndCauseV1 = {uint32_t(nCause), "their text"};
    message.SetPresent(CVoipSignalingMessageV2::eEndCauseV1);
  }
  message.SetPresent(CVoipSignalingMessageV2::eResponseRequiredV1, bResponseRequired);
  return message;
}

CVoipSignalingMessageV2 CCallHarness::SessionInfo() const {
  CVoipSignalingMessageV2 message = MakeMessage(MT_CALL_SESSION_INFO);
  TMediaInfo& media = message.m_ieMediaInfoV2;
  media.nPublicPort = 6000;
  media.nCodecCount = 1;
  // Codec 10 and port 6000 occur in neither Offer nor Answer, which makes the media of this
  // message distinguishable from theirs.
  media.anCodecs[0] = 10;
  media.bEncrypted = 1;
  message.SetPresent(CVoipSignalingMessageV2::eMediaInfoV2);
  return message;
}

CVoipSignalingMessageV2 CCallHarness::Message(int32_t nType, int32_t nValue, bool bFlag) const {
  // The meaning of nValue depends on the type: the result of a reply, the cause of a release, and
  // unused otherwise. A reply step should set nValue2, as its default of -1 would become result
  // code 0xFFFFFFFF.
  switch (nType) {
    case MT_CALL_REPLY:
      return Answer(nValue);
    case MT_CALL_RELEASE:
      return EndMessage(nValue, bFlag);
    case MT_CALL_SESSION_INFO:
      return SessionInfo();
    default:
      return MakeMessage(nType);
  }
}

// Apart from eAdvance and eLogOff, which touch only the kernel, steps use m_pCall and need a start
// step before them. A second start step redirects m_pCall, while the earlier call stays in
// m_calls. What the start methods return is dropped, so a failed start shows only in the call's
// states and end.
void CCallHarness::Run(const std::vector<TStep>& steps) {
  uint8_t abFrame[12 + 20] = {};
  for (const TStep& step : steps) {
    int32_t nId = -1;
    switch (step.eKind) {
      case TStep::eStartOutboundPstn:
        m_pCall = NewCall();
        m_pCall->StartOutboundPstn("31201234567", 0, false, "", nId, nullptr, -1, false);
        break;
      case TStep::eStartInboundPstn:
        m_pCall = NewCall();
        m_pCall->StartInboundPstn(Offer(step.nValue), nId, 0);
        break;
      case TStep::eStartOutboundP2P:
        m_pCall = NewCall();
        m_pCall->StartOutboundP2P("friend", 0, false, nId, "", nullptr, step.nValue, false);
        break;
      case TStep::eStartInboundP2P:
        m_pCall = NewCall();
        m_pCall->StartInboundP2P(Offer(5000), nId, 0, false, false);
        break;
      case TStep::eMessage:
        // The flag is inverted on its way in: a step that leaves bFromPeer at false passes true
        // here.
        m_pCall->OnSignalingMessage(Message(step.nValue, step.nValue2, step.bFlag), !step.bFromPeer);
        break;
      case TStep::eRemoteFrame:
        m_pCall->OnRemoteData(abFrame, sizeof abFrame, 1);
        break;
      // The event is posted straight into the call's machine, under the kernel's lock. The braces
      // give the lock a scope that ends with the step, and let the switch jump past its
      // declaration.
      case TStep::eLocalFrame: {
        CSingleLock lock(kernel.GetLock(), TRUE);
        m_pCall->PostEvent(CCall::evtLocalData);
        break;
      }
      case TStep::eServerTimeout: {
        CSingleLock lock(kernel.GetLock(), TRUE);
        m_pCall->PostEvent(CCall::evtServerTimeout);
        break;
      }
      case TStep::eHangup:
        m_pCall->Hangup(step.nValue, "hang-up", 8000);
        break;
      case TStep::eAnswer:
        m_pCall->Answer();
        break;
      case TStep::eHold:
        m_pCall->Hold(true, 0);
        break;
      case TStep::eResume:
        m_pCall->Hold(false, 0);
        break;
      case TStep::eAdvance:
        kernel.Advance(uint32_t(step.nValue));
        break;
      case TStep::eTestMessage:
        m_pCall->OnTestMessage();
        break;
      case TStep::ePublicAddress: {
        TMediaInfo address;
        address.dwPublicAddress = 0x0300007F;
        address.nPublicPort = 7000;
        // The address is handed over whatever the result in nValue, so a failing detection comes
        // with one as well.
        m_pCall->OnPublicAddressResult(step.nValue, &address);
        break;
      }
      case TStep::eLogOff:
        kernel.m_bLoggedOn = false;
        break;
    }
  }
}

std::unique_ptr<CCall> CallFromRecord(CFakeKernel& kernel, const std::string& strRecord) {
  auto pCall = std::make_unique<CCall>(kernel.Services());
  // The dashes end the record and need a line of their own, so strRecord must finish with a
  // newline: "A=1" without it would read "A=1----------".
  const std::string contents = strRecord + "----------\n";
  CRecordFileReader file(contents, kernel.m_clock);
  EXPECT_TRUE(pCall->ReadHistoryRecord(file)) << strRecord;
  return pCall;
}

std::string CCallHarness::StateChanges() const {
  std::vector<std::string> changes;
  for (const std::string& line : kernel.m_platform.LogLinesWith("CALL[")) {
    const size_t nOld = line.find("statechange old=");
    const size_t nNew = line.find(" new=");
    if (nOld == std::string::npos || nNew == std::string::npos) continue;
    // 16 is the length of "statechange old=" and 5 that of " new=". From "statechange old=X new=Y"
    // this takes "X" and "Y" and adds "X>Y"; the new state runs to the end of the line.
    changes.push_back(line.substr(nOld + 16, nNew - nOld - 16) + ">" + line.substr(nNew + 5));
  }
  return Join(changes);
}

std::string CCallHarness::CallCodes() const {
  std::vector<std::string> codes;
  // Filtering on kCallMessage keeps click-to-call codes, which use another window message, out of
  // the list.
  for (int32_t nCode : kernel.m_platform.Codes(kCallMessage)) codes.push_back(std::to_string(nCode));
  return Join(codes);
}

std::string CCallHarness::Sent() const { return Join(kernel.SentSummary()); }

std::string CCallHarness::EngineJournal() const { return Join(kernel.m_platform.m_engines.journal); }

void ExpectPaths(const std::vector<TPathCase>& cases) {
  for (const TPathCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    CCallHarness harness;
    // The switches are set before Run, because the steps read them while they are played.
    harness.kernel.m_channels.m_nOutboundStatus = c.nOutboundStatus;
    harness.m_bAnswerKey = c.bAnswerKey;
    harness.m_nAnswerPartyType = c.nAnswerPartyType;
    harness.Run(c.steps);
    EXPECT_EQ(c.pszStates, harness.StateChanges());
    EXPECT_EQ(c.pszSent, harness.Sent());
    // Guards the two lines below against a path without a start step. Being fatal, it leaves the
    // function, so the remaining paths are not run; the EXPECT checks let them go on.
    ASSERT_NE(nullptr, harness.m_pCall);
    EXPECT_EQ(c.nEndCause, harness.m_pCall->GetEndCause());
    EXPECT_EQ(c.nEndLocation, harness.m_pCall->GetEndLocation());
  }
}

}  // namespace Zel::Calls::Testing
