/*
 * Turns the text of a settings reply into typed values by one table of keys. The table gives a key
 * its kind, its place in the number or flag array and its default: the constructor takes the
 * defaults from it, and ApplyLine looks up the lines that ApplyWebConfigReply cuts from the reply.
 * A new number or flag therefore needs its enum entry and a row here. Values are written straight
 * into the caller's object, so lines applied later win.
 */
#include "kernel/web_config_values.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

enum EKeyKind { eNumber, eFlag, eText };

struct TKey {
  const char* pszKey;
  EKeyKind eKind;
  int32_t nIndex;  // EWebConfigInt or EWebConfigFlag
  int32_t nDefault;
};

// In the order in which a line is tested against them.
const TKey kKeys[] = {
    {"WEBCONFIGINTERVAL=", eNumber, eCfgWebConfigInterval, 43200000},
    {"MSNIMPORTMODEV2=", eNumber, eCfgMsnImportModeV2, 1},
    {"MSNIMPORTDELAY=", eNumber, eCfgMsnImportDelay, 5},
    {"MSNIMPORTTIMEOUT=", eNumber, eCfgMsnImportTimeout, 30000},
    {"MSNIMPORTINTERVAL=", eNumber, eCfgMsnImportInterval, 0},
    {"AUTOADDPSTNCONTACTS=", eFlag, eCfgAutoAddPstnContacts, 1},
    {"AUTOADDPSTNCONTACTSTIMEOUT=", eNumber, eCfgAutoAddPstnContactsTimeout, 30000},
    {"SKYPEIMPORTMODE=", eNumber, eCfgSkypeImportMode, 1},
    {"SKYPEIMPORTDELAY=", eNumber, eCfgSkypeImportDelay, 5},
    {"SKYPEIMPORTTIMEOUT=", eNumber, eCfgSkypeImportTimeout, 30000},
    {"OUTLOOKIMPORTMODE=", eNumber, eCfgOutlookImportMode, 1},
    {"OUTLOOKIMPORTDELAY=", eNumber, eCfgOutlookImportDelay, 5},
    {"OUTLOOKIMPORTTIMEOUT=", eNumber, eCfgOutlookImportTimeout, 30000},
    {"CHANGEBANNERONCALL=", eFlag, eCfgChangeBannerOnCall, 0},
    {"ALLOWCUSTOMCALLERID=", eFlag, eCfgAllowCustomCallerId, 1},
    {"ALLOWFREETRIALSMS=", eFlag, eCfgAllowFreeTrialSms, 0},
    {"SHOWONLINECONTACTS=", eFlag, eCfgShowOnlineContacts, 0},
    {"SHOWONLINECONTACTSINTERVAL=", eNumber, eCfgShowOnlineContactsInterval, 600000},
    {"LOWBALANCEMESSAGECENTS=", eNumber, eCfgLowBalanceMessageCents, 25},
    {"WANTESTINGENABLED=", eFlag, eCfgWanTestingEnabled, 1},
    {"REQUESTCHARGEINFO=", eFlag, eCfgRequestChargeInfo, 1},
    {"ALLOWDISPLAYPICTURETHROUGHCS=", eFlag, eCfgAllowDisplayPictureThroughCs, 1},
    {"SHOWCREDITS=", eFlag, eCfgShowCredits, 1},
    {"SHOWFREEDAYS=", eFlag, eCfgShowFreeDays, 1},
    {"SHOWBUYBUTTON=", eFlag, eCfgShowBuyButton, 1},
    {"DISPLAYPICTURES=", eFlag, eCfgDisplayPictures, 1},
    {"VERIFICATIONTIMEOUT=", eNumber, eCfgVerificationTimeout, 60000},
    {"VERIFICATIONAFTERCONNECT=", eFlag, eCfgVerificationAfterConnect, 0},
    {"HEARTBEATINTERVAL=", eNumber, eCfgHeartbeatInterval, -1},
    {"MAILHEARTBEATFAIL=", eFlag, eCfgMailHeartbeatFail, 0},
    {"BONUSENABLED=", eFlag, eCfgBonusEnabled, 0},
    {"TELLAFRIENDTEXT=", eText, 0, 0},
};

// The C library's integer reading: leading white space, a sign, digits,
// the rest ignored, 0 without digits; values beyond 32 bits saturate.
int32_t ReadNumber(const char* pszValue) {
  errno = 0;
  // strtoll itself stops at the 64-bit limits, so a longer number still ends at the 32-bit ones
  // below; "99999999999" gives 2147483647 and "12ab" gives 12.
  const long long nValue = std::strtoll(pszValue, nullptr, 10);
  if (nValue > INT32_MAX) return INT32_MAX;
  if (nValue < INT32_MIN) return INT32_MIN;
  return int32_t(nValue);
}

// Values are case-sensitive: "true" is false.
bool ReadFlag(const CString& strValue) {
  return strValue == "YES" || strValue == "TRUE" || strValue == "1" || strValue == "ON";
}

int32_t AtLeast(int32_t nValue, int32_t nMinimum) { return nValue < nMinimum ? nMinimum : nValue; }

void ApplyLine(const CString& strLine, TWebConfigValues& values) {
  for (const TKey& key : kKeys) {
    const int nKeyLength = int(std::char_traits<char>::length(key.pszKey));
    // The "=" in the key keeps AUTOADDPSTNCONTACTS= from taking a line that starts with
    // AUTOADDPSTNCONTACTSTIMEOUT=, and a line shorter than the key cannot match.
    if (strLine.Left(nKeyLength).CompareNoCase(key.pszKey) != 0) continue;
    const CString strValue = strLine.Mid(nKeyLength);
    switch (key.eKind) {
      case eNumber: {
        int32_t nValue = ReadNumber(strValue);
        // "WEBCONFIGINTERVAL=1000" is stored as 60000, and so is a value without digits, which
        // reads as 0.
        if (key.nIndex == eCfgWebConfigInterval) nValue = AtLeast(nValue, kMinWebConfigIntervalMs);
        if (key.nIndex == eCfgShowOnlineContactsInterval) nValue = AtLeast(nValue, kMinShowOnlineContactsIntervalMs);
        values.anInts[key.nIndex] = nValue;
        break;
      }
      case eFlag:
        values.abFlags[key.nIndex] = ReadFlag(strValue);
        break;
      case eText: {
        CString strText = strValue;
        // Replace tells capitals from small letters, so every spelling of the tag is listed.
        for (const char* pszTag : {"<BR/>", "<br/>", "<Br/>", "<bR/>", "<BR>", "<br>", "<Br>", "<bR>"})
          strText.Replace(pszTag, "\r\n");
        values.strTellAFriendText = strText;
        // An empty value clears both the text and the flag, even when an earlier line of the reply
        // set them.
        values.bTellAFriendPresent = !strText.IsEmpty();
        break;
      }
    }
    return;
  }
}

}  // namespace

TWebConfigValues::TWebConfigValues() : anInts{}, abFlags{}, bTellAFriendPresent(false) {
  // The arrays are zeroed first, so an entry without a row in the table would stay 0 or false.
  for (const TKey& key : kKeys) {
    if (key.eKind == eNumber) anInts[key.nIndex] = key.nDefault;
    if (key.eKind == eFlag) abFlags[key.nIndex] = key.nDefault != 0;
  }
}

bool TWebConfigValues::operator==(const TWebConfigValues& other) const {
  for (int i = 0; i < eCfgIntCount; ++i)
    if (anInts[i] != other.anInts[i]) return false;
  for (int i = 0; i < eCfgFlagCount; ++i)
    if (abFlags[i] != other.abFlags[i]) return false;
  return bTellAFriendPresent == other.bTellAFriendPresent && strTellAFriendText == other.strTellAFriendText;
}

void ApplyWebConfigReply(const std::string& strReply, TWebConfigValues& values) {
  // Only the flag is reset; an older text stays in its field, so the flag has to be tested before
  // the text is used.
  values.bTellAFriendPresent = false;
  size_t nStart = 0;
  while (nStart < strReply.size()) {
    // For "A=1\r\nB=2" the first pass finds the line feed at 4, drops the carriage return to end
    // at 3 and goes on at 5; the last line has no line feed and ends at the size, 8.
    size_t nEnd = strReply.find('\n', nStart);
    const size_t nNext = nEnd == std::string::npos ? strReply.size() : nEnd + 1;
    if (nEnd == std::string::npos) nEnd = strReply.size();
    // The first test keeps an empty line from looking at a character before its start.
    if (nEnd > nStart && strReply[nEnd - 1] == '\r') --nEnd;
    ApplyLine(CString(strReply.data() + nStart, int(nEnd - nStart)), values);
    nStart = nNext;
  }
}
