// The operator's per-user settings as the client web server sends them:
// lines of KEY=value. TWebConfigValues holds one field per key with its
// default; ApplyWebConfigReply reads a reply into it.
#pragma once

#include <cstdint>
#include <string>

#include "afx/afxstr.h"

// The flags, in the order of the reply's keys.
enum EWebConfigFlag : int32_t {
  eCfgAutoAddPstnContacts,
  eCfgChangeBannerOnCall,
  eCfgAllowCustomCallerId,
  eCfgAllowFreeTrialSms,
  eCfgShowOnlineContacts,
  eCfgWanTestingEnabled,
  eCfgRequestChargeInfo,
  eCfgAllowDisplayPictureThroughCs,
  eCfgShowCredits,
  eCfgShowFreeDays,
  eCfgShowBuyButton,
  eCfgDisplayPictures,
  eCfgVerificationAfterConnect,
  eCfgMailHeartbeatFail,
  eCfgBonusEnabled,
  eCfgFlagCount
};

// The numbers, in the order of the reply's keys.
enum EWebConfigInt : int32_t {
  eCfgWebConfigInterval,  // ms
  eCfgMsnImportModeV2,
  eCfgMsnImportDelay,
  eCfgMsnImportTimeout,
  eCfgMsnImportInterval,
  eCfgAutoAddPstnContactsTimeout,
  eCfgSkypeImportMode,
  eCfgSkypeImportDelay,
  eCfgSkypeImportTimeout,
  eCfgOutlookImportMode,
  eCfgOutlookImportDelay,
  eCfgOutlookImportTimeout,
  eCfgShowOnlineContactsInterval,  // ms
  eCfgLowBalanceMessageCents,
  eCfgVerificationTimeout,
  eCfgHeartbeatInterval,  // ms; -1 until the server sends one
  eCfgIntCount
};

struct TWebConfigValues {
  TWebConfigValues();

  bool operator==(const TWebConfigValues& other) const;
  bool operator!=(const TWebConfigValues& other) const { return !(*this == other); }

  int32_t anInts[eCfgIntCount];
  bool abFlags[eCfgFlagCount];
  bool bTellAFriendPresent;
  CString strTellAFriendText;
};

// The smallest periods the program accepts for its re-download and
// online-contacts timers: a server's 0 must not make a timer spin.
constexpr int32_t kMinWebConfigIntervalMs = 60000;
constexpr int32_t kMinShowOnlineContactsIntervalMs = 10000;

// Reads the reply's lines into the values. A line ends at a line feed; one
// carriage return before it goes too. A line's key is matched without
// regard to case (each key includes its "="), the first key that matches
// takes the value, and a key met twice keeps its last value. Keys the reply
// does not carry keep their values; the tell-a-friend text counts as
// present only when the reply carries a non-empty one.
void ApplyWebConfigReply(const std::string& strReply, TWebConfigValues& values);
