/*
 * Turns the numbers of call states and events into log names, and a call type into its direction.
 * The state and event numbers serve directly as array positions, so each array has to keep the
 * order of its numbers.
 */
#include "records/call_types.h"

namespace {

// Thirteen names, for states 0 to 12; a name inserted in the middle would shift the log name of
// every later state.
const char* const kStateNames[] = {"Null",          "Final",          "LocalStarting", "RemoteStarting", "LocalEnding",
                                   "LocalHeld",     "LocalAccepted",  "RemoteAccepted", "LocalRinging",  "RemoteRinging",
                                   "Connected",     "RemoteHeld",     "LocalAndRemoteHeld"};

// Events 25, 34 and 35 have no name of their own in the log.
const char* const kEventNames[] = {
    "evtLocalStart",           "evtRemoteStart",       "evtRinging",           "evtLocalEnd",
    "evtRemoteEnd",            "evtCleanup",           "evtAccept",            "evtEndOk",
    "evtLocalData",            "evtRemoteData",        "evtDataTimeout",       "evtServerTimeout",
    "evtLocalConnect",         "evtRemoteConnect",     "evtDuration",          "evtResponseTimeout",
    "evtStartSilenceTicker",   "evtPublicAddressOk",   "evtPublicAddressFail", "evtPublicAddressTimeout",
    "evtTestMessage",          "evtLocalHold",         "evtRemoteHold",        "evtLocalResume",
    "evtRemoteResume",         "unknown",              "evtForwarded",         "evtAdditionalSessionInfo",
    "evtP2PConnectionTimeout", "evtDialingTimeout",    "evtActivateVoiceMail", "evtPlayComplete",
    "evtPlayCanceled",         "evtDtmf",              "unknown",              "unknown",
    "evtVoiceEngineStopped"};

}  // namespace

const char* CallStateName(int32_t nState) {
  // The count comes from the array itself, so the range check follows when a name is added.
  constexpr int32_t nCount = int32_t(sizeof kStateNames / sizeof kStateNames[0]);
  // The lower bound matters because the number is signed: -1 gives "unknown" and does not index
  // before the array.
  return nState >= 0 && nState < nCount ? kStateNames[nState] : "unknown";
}

const char* CallEventName(int32_t nEvent) {
  constexpr int32_t nCount = int32_t(sizeof kEventNames / sizeof kEventNames[0]);
  return nEvent >= 0 && nEvent < nCount ? kEventNames[nEvent] : "unknown";
}

int32_t CallDirection(int32_t nType) {
  if (nType == eInboundPstn || nType == eInboundP2P) return 1;
  if (nType == eOutboundPstn || nType == eOutboundP2P) return 2;
  return 0;
}
