// The numbers of a call: its types, states and events with their log names,
// the codes it sends to the main window, its timers, and the end causes and
// locations that the call sets itself. The numbers are fixed: they are
// logged, stored in the history file and read by the main window.
#pragma once

#include <cstdint>

enum ECallType : int32_t {
  eCallTypeNone = 0,
  eInboundPstn = 1,
  eOutboundPstn = 2,
  eInboundP2P = 3,
  eOutboundP2P = 4,
};

enum ECallState : int32_t {
  eCallNull = 0,
  eCallFinal = 1,
  eCallLocalStarting = 2,
  eCallRemoteStarting = 3,
  eCallLocalEnding = 4,
  eCallLocalHeld = 5,
  eCallLocalAccepted = 6,
  eCallRemoteAccepted = 7,
  eCallLocalRinging = 8,
  eCallRemoteRinging = 9,
  eCallConnected = 10,
  eCallRemoteHeld = 11,
  eCallLocalAndRemoteHeld = 12,
};

// "Null" to "LocalAndRemoteHeld"; "unknown" for any other value.
const char* CallStateName(int32_t nState);
// The log name of a call event (CCall::ECallEvent): "evtLocalStart" to
// "evtVoiceEngineStopped"; events 25, 34 and 35 and any other value are
// "unknown".
const char* CallEventName(int32_t nEvent);

// 1 inbound (types 1 and 3), 2 outbound (types 2 and 4), else 0.
int32_t CallDirection(int32_t nType);
inline bool IsPstnCallType(int32_t nType) { return nType == eInboundPstn || nType == eOutboundPstn; }
inline bool IsP2PCallType(int32_t nType) { return nType == eInboundP2P || nType == eOutboundP2P; }

// The codes of the call message (WM_APP+6) in wparam; lparam is the call id
// unless said otherwise.
enum ECallNotification : int32_t {
  eCallCodeAnnounced = 0,
  eCallCodeForwarded = 1,
  eCallCodeToHistory = 2,
  eCallCodeToHistoryCopy = 3,      // lparam: a heap CCall, the receiver's
  eCallCodeStartSent = 4,
  eCallCodeStartFailed = 5,
  eCallCodeCleanedUp = 6,
  eCallCodeConnected = 7,
  eCallCodeStateChanged = 8,
  eCallCodeFinal = 9,
  eCallCodeLocalRingingStarted = 10,
  eCallCodeLocalRingingEnded = 11,
  eCallCodeRemoteRinging = 12,
  eCallCodeRemoteRingingEnded = 13,
  eCallCodeOldPeerText = 14,       // lparam: a heap CString
  eCallCodeLocalHeld = 15,
  eCallCodeOfferToPhonebook = 16,
  eCallCodeNotFree = 17,
  eCallCodeNoCredit = 18,
  eCallCodeTimeLimit19 = 19,       // lparam: a heap CString
  eCallCodeTimeLimit20 = 20,       // lparam: a heap CString
  eCallCodePersonUnknown = 21,     // lparam: a heap CString
  eCallCodeFreeCallsUsed = 22,
  eCallCodeRemoteHeld = 23,
  eCallCodeAcceptedByServer = 24,
  eCallCodeRecordingLeft = 25,
  eCallCodeChargeEndNeverConnected = 26,
  eCallCodeChargeEndConnected = 27,
};

// True for the call codes whose lparam is a heap CString, the receiver's.
constexpr bool CallCodeCarriesText(int32_t nCode) {
  return nCode == eCallCodeOldPeerText || nCode == eCallCodeTimeLimit19 || nCode == eCallCodeTimeLimit20 ||
         nCode == eCallCodePersonUnknown;
}

// The sub-ids of a call's timers, keyed (11, call id, sub-id, 0) on the
// kernel's timer queue.
enum ECallTimer : uint32_t {
  eCallTimerResponse = 1,
  eCallTimerCleanup = 2,
  eCallTimerMediaWatchdog = 3,
  eCallTimerDuration = 4,
  eCallTimerStartSilence = 5,
  eCallTimerNoAnswer = 6,
  eCallTimerPhonebook = 7,
  eCallTimerP2PConnection = 9,
  eCallTimerDialing = 10,
  eCallTimerVoicemail = 11,
  eCallTimerRecording = 12,
  eCallTimerCreditWarning = 13,
};
constexpr uint32_t kCallTimerOwner = 11;

// End locations: who ended the call.
enum EEndLocation : int32_t {
  eEndLocationNone = 0,
  eEndLocationServer = 2,   // the other side, for calls through a gateway
  eEndLocationLocal = 4,    // this client
  eEndLocationPeer = 5,     // the other side, for calls between clients
};

// The end causes that the calls set themselves; the texts of all known
// causes are in call_texts.cpp.
enum EEndCause : int32_t {
  eCauseNone = 0,
  eCauseUserEnded = 1,
  eCauseBusy = 2,
  eCauseNoAnswer = 3,
  eCauseNetwork = 4,
  eCauseNoCredit = 5,
  eCauseNotFree = 6,
  eCauseTimeLimit19 = 19,
  eCauseTimeLimit20 = 20,
  eCauseSoundDevice = 21,
  eCauseLoggedOff = 22,
  eCauseRejected = 24,
  eCauseSystemError = 25,
  eCauseCrypto = 26,
  eCauseNoMedia = 27,
  eCauseNotLoggedOn = 28,
  eCausePersonUnknown = 29,
  eCauseFreeCallsUsed = 30,
  eCauseAnsweredElsewhere = 31,
  eCauseP2PImpossible = 32,
  eCauseRecordingTime = 38,
};

// The program's WAVE resources that calls play or insert.
enum ECallSound : uint32_t {
  eCallWaveRingTone = 180,
  eCallWaveBusy = 182,
  eCallWaveEndOfCall = 183,
  eCallWaveWaitingTick = 718,
  eCallWaveResume = 834,
  eCallWaveHold = 835,
  eCallWaveCreditWarning = 874,
};

// The usage counters that calls and click-to-calls count.
enum ECallUsageCounter : int32_t {
  eUsageConnectedPstn = 8,
  eUsageConnectedP2P = 9,
  eUsageStartClick2Call = 11,
  eUsageConnectedClick2Call = 12,
};
