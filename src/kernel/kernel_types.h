// The kernel's connection states and events, its notification codes to the
// main window, its timer numbers and the reason record of a log-off.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// Observer windows receive the new state in wparam.
enum EConnectionState : int32_t {
  eStateNull = 0,         // not connected (also while the reconnect timer runs)
  eStateConnecting = 1,   // web configuration, server address, transport and connect message
  eStateLoggingOn = 2,    // logon sent, waiting for its reply
  eStateLoggedOn = 3,
  eStateLoggingOff = 4,
  eStateRegistering = 5,  // registration sent, waiting for its reply
};

enum EConnectionEvent : int32_t {
  evtConnect = 0,
  evtLogon = 1,
  evtLogoff = 2,
  evtRegister = 3,
  evtAddressOk = 4,
  evtAddressFail = 5,
  evtNatOk = 6,
  evtNatFail = 7,
  evtNatSwitch = 8,
  evtConnectOk = 9,
  evtConnectFail = 10,
  evtLogonOk = 11,
  evtLogonFail = 12,
  evtRegisterOk = 13,
  evtRegisterFail = 14,
  evtLogoffOk = 15,
  evtServerTimeout = 16,
  evtHeartbeatTimeout = 17,  // posted by nothing
  evtLoggedOnAtAnotherPlace = 18,
  evtServerError = 19,
  evtHttpsOk = 20,
  evtHttpsFail = 21,
  evtHttpsClosed = 22,
  evtUdpStopped = 23,
  evtConfigLoaded = 24,
  evtSessionEnded = 25,
  evtMessageError = 26,
};

// "NULL" to "REGISTERING"; "Unknown" for any other value.
const char* KernelStateName(int32_t nState);
// "CONNECT" to "MESSAGE_ERROR"; "Unknown" for any other value.
const char* KernelEventName(int32_t nEvent);

// The codes of the kernel message (WM_APP+5) in wparam; the lparam of each
// is given beside it. Heap objects in lparam belong to the receiver.
enum EKernelNotification : int32_t {
  eNotifyConnecting = 0,            // -
  eNotifyLoggedOn = 1,              // the logon or registration reply (message copy)
  eNotifyLoggingOn = 2,             // -
  eNotifyDisconnected = 3,          // string-table id of the reason, or 0
  eNotifyLoggingOff = 4,            // -
  eNotifyContactAdded = 5,          // CString* user name
  eNotifyGroupAdded = 6,            // int32_t* group id
  eNotifyPresence = 7,              // TPresenceChange*
  eNotifyOwnStatus = 8,             // the new EUserStatus
  eNotifyContactChanged = 9,        // TContactChange*
  eNotifyGroupChanged = 10,         // CContactGroup*
  eNotifyContactRenamed = 11,       // message copy
  eNotifyContactMoved = 12,         // message copy
  eNotifyContactRemoved = 13,       // CContact*
  eNotifyGroupRemoved = 14,         // CContactGroup*
  eNotifyOwnProfile = 15,           // message copy
  eNotifyLoggedOnElsewhere = 16,    // -
  eNotifyLogonFailed = 17,          // the logon reply (message copy)
  eNotifyBalance = 18,              // message copy
  eNotifyIncomingRequest = 19,      // message copy
  eNotifyNatWorking = 20,           // -
  eNotifyReconnectDelay = 21,       // the delay in ms
  eNotifyBeforeLoggingOn = 22,      // -
  eNotifyText = 23,                 // CString* text
  eNotifyQueuedMessage = 24,        // message copy
  eNotifySmsReply = 25,             // message copy
  eNotifyStatistics = 26,           // message copy
  eNotifyPictureChanged = 28,       // CString* user name
  eNotifyBonus = 29,                // message copy
};

// The numbers of the messages the kernel sends its main window; the window
// chooses them and hands them to CKernel::Init.
struct TMainWindowMessages {
  uint32_t nKernel = 0;            // the kernel message: a code of EKernelNotification in wparam
  uint32_t nCall = 0;              // a call's message
  uint32_t nSession = 0;           // a session's message
  uint32_t nClick2Call = 0;        // a click-to-call's message (its objects hold their own)
  uint32_t nWebConfigChanged = 0;  // the web configuration was downloaded and changed; wparam, lparam 0
};

// The kernel's own timers, keyed (number, 0, 0, 0), and the numbers of the
// timers that objects on the channels arm on the kernel's queue.
enum EKernelTimer : uint32_t {
  tmrLogonTimeout = 2,
  tmrHeartbeat = 3,
  tmrLogoffTimeout = 5,
  tmrReconnect = 6,
  tmrRequest = 9,              // (9, request id, 0, 0)
  tmrSession = 10,             // (10, channel, the session's timer, its value)
  tmrCall = 11,                // (11, channel, the call's timer, 0)
  tmrHeartbeatResponse = 13,
  tmrSmsSession = 14,          // (14, channel, its timer, 0)
  tmrTest = 15,
  tmrClick2Call = 16,          // (16, channel, its timer, 0)
  tmrFileTransfer = 17,        // (17, the transfer object, ...)
  tmrPasswordChange = 20,
  tmrRegistration = 21,
  tmrEmailChange = 22,
  tmrConnectWatchdog = 23,     // CONNECTING must end within its time
};

// A code with a text: a log-off reason, an error result.
struct TCodeText {
  int32_t nCode = 0;
  CString strText;
};

// Log-off reasons the kernel gives itself.
enum ELogoffReason : int32_t {
  eLogoffKernelDeleted = 3,
  eLogoffMissingElement = 4,
  eLogoffPasswordChanged = 10,
  eLogoffSameUser = 14,
  eLogoffOtherUser = 15,
  eLogoffRegistration = 16,
};

// End causes of calls that the kernel sets.
enum EKernelEndCause : int32_t {
  eEndCauseUserEnded = 1,
  eEndCauseBusy = 2,          // the user refuses while in another call
  eEndCauseNetwork = 4,       // the server link was lost
  eEndCauseLoggedOff = 22,
  eEndCauseRejected = 24,     // the user refuses; the caller's version knows the cause
};
