// The string-table ids that calls, click-to-calls and SMS name in their
// code (call_string_list.inc gives every id with its English text), and the
// English text of an id for builds without the program's string table.
#pragma once

#include <cstdint>

enum ECallStringId : uint32_t {
  kStrToday = 191,
  kStrYesterday = 192,
  kStrFree = 196,
  kStrSunday = 282,  // to 288, Saturday
  kStrClick2CallConnecting = 337,
  kStrClick2CallConnected = 338,
  kStrASideDialing = 339,
  kStrConnectionFee = 376,
  kStrMinute = 383,
  kStrConnecting = 426,
  kStrDialing = 427,
  kStrIncomingCall = 428,
  kStrRinging = 429,
  kStrConnected = 430,
  kStrOnHold = 431,
  kStrRemoteHeld = 432,
  kStrBothHeld = 433,
  kStrDisconnecting = 434,
  kStrCallEnded = 435,
  kStrPrivateNumber = 456,
  kStrSipError = 801,
  kStrFairUseExceeded = 602,
  kStrASideRinging = 612,
  kStrASideConnected = 613,
  kStrBSideDialing = 614,
  kStrBSideRinging = 615,
  kStrClick2CallEnded = 616,
  kStrSmsTechnicalProblem = 622,
  kStrNoNumber = 648,
  kStrSmsSending = 655,
  kStrSmsPending = 686,
  kStrSmsSent = 687,
  kStrSmsScheduledFor = 699,
  kStrSmsRequesting = 701,
  kStrSmsScheduleTooFar = 704,
  kStrSmsCancelled = 705,
  kStrSmsScheduledSent = 748,
  kStrPerCall = 749,
  kStrWouldHaveCharged = 861,
  kStrPresentationRestricted = 885,
};

// The English text of a string-table entry; null for an id the list lacks.
const char* CallStringEnglish(uint32_t nId);
