// The calls' tests share this harness: a fake kernel with its channels,
// engine, platform and clock; calls made the way the main window makes
// them; the messages the server and peers send; and the state changes and
// notification codes a call produced, read back from the log and the
// window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calls/call.h"
#include "calls/testing/fake_call_services.h"

namespace Zel::Calls::Testing {

constexpr uint32_t kCallMessage = 0x8006;        // WM_APP+6
constexpr uint32_t kClick2CallMessage = 0x8012;  // WM_APP+18
inline const TCallWindow kWindow = reinterpret_cast<TCallWindow>(0x1234);

// What a test does to a call, one step at a time.
struct TStep {
  enum EKind {
    eStartOutboundPstn,
    eStartInboundPstn,     // nValue: the offer's media port (0: none)
    eStartOutboundP2P,     // nValue: the other party type
    eStartInboundP2P,
    eMessage,              // nValue: message type; nValue2: result (302) or end cause (305, -1 none)
    eRemoteFrame,
    eLocalFrame,
    eHangup,               // nValue: the cause
    eAnswer,
    eHold,
    eResume,
    eAdvance,              // nValue: milliseconds
    eTestMessage,
    ePublicAddress,        // nValue: the NAT detection's result
    eLogOff,
    eServerTimeout,        // the server link's SAR layer closed the call's channel
  };
  EKind eKind;
  int32_t nValue = 0;
  int32_t nValue2 = -1;
  bool bFlag = false;      // eMessage: ResponseRequiredV1 (305)
  bool bFromPeer = false;  // eMessage: came on the peer route
};

class CCallHarness {
 public:
  CCallHarness() = default;
  CCallHarness(const CCallHarness&) = delete;
  CCallHarness& operator=(const CCallHarness&) = delete;
  ~CCallHarness();

  // A call as the main window makes it.
  CCall* NewCall();
  // Runs the steps on the test's call (made by the first start step).
  void Run(const std::vector<TStep>& steps);

  // "Old>New" of every "CALL[..]: statechange" line, blank-separated.
  std::string StateChanges() const;
  // The window codes of calls, blank-separated.
  std::string CallCodes() const;
  std::string Sent() const;
  std::string EngineJournal() const;

  // Messages of the server and peers for the test's call.
  CVoipSignalingMessageV2 Offer(int32_t nMediaPort) const;
  CVoipSignalingMessageV2 Answer(int32_t nResult) const;
  CVoipSignalingMessageV2 EndMessage(int32_t nCause, bool bResponseRequired) const;
  CVoipSignalingMessageV2 SessionInfo() const;
  CVoipSignalingMessageV2 Message(int32_t nType, int32_t nValue, bool bFlag) const;

  CFakeKernel kernel;
  CCall* m_pCall = nullptr;
  std::vector<CCall*> m_calls;
  // The answer of a P2P call carries a key unless cleared.
  bool m_bAnswerKey = true;
  int32_t m_nAnswerPartyType = 0;  // SourceV3 of the answer; 0: none
  int64_t m_nCredit = 0;           // the credit value new calls are made with
};

// One path through a call's machine: its steps, and the state changes,
// sent messages and end the call must show after them. The P2P machine's
// paths also choose the channel's start status and how the peer answers.
struct TPathCase {
  const char* pszName;
  std::vector<TStep> steps;
  const char* pszStates;
  const char* pszSent;
  int32_t nEndCause;
  int32_t nEndLocation;
  int32_t nOutboundStatus = ICallChannels::eStartOk;
  bool bAnswerKey = true;
  int32_t nAnswerPartyType = 0;
};

// Runs each path on a harness of its own.
void ExpectPaths(const std::vector<TPathCase>& cases);

// A call read from a history record (lines "KEY=value").
std::unique_ptr<CCall> CallFromRecord(CFakeKernel& kernel, const std::string& strRecord);

}  // namespace Zel::Calls::Testing
