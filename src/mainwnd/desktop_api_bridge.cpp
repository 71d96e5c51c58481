/*
 * Carries out desktop control API requests, which arrive on the server's threads, against the main
 * window and the kernel. UI requests pass through three stages in ApiUiAction: codes that only arm
 * a window timer, codes that become a key press, and a switch for the rest. Account, contact,
 * device and stored text data is read or written under the kernel lock, and calls into the window
 * and the kernel interface are made with that lock released. Values left for later, such as the
 * direct call number and the SMS text, must be stored before the request that uses them.
 */
#include "mainwnd/desktop_api_bridge.h"

#include <cstring>

namespace {

// The main window's one-shot timers that carry out an API request on its
// thread, by request code.
struct TTimerAction {
  int32_t nAction;
  uint32_t nTimer;
};
constexpr TTimerAction kTimerActions[] = {
    {0, 25},  // FOCUS: bring the window forward
    {2, 23},  // OPEN START
    {3, 21},  // OPEN CONTACTS
    {4, 22},  // OPEN DIALPAD
    {5, 24},  // OPEN DIRECTCALL
    {6, 41},  // OPEN SMS
    {7, 20},  // OPEN CALLHISTORY
    {8, 19},  // OPEN ACTIVE
    {24, 26},  // DELETE ALL: clear the dial box
};
constexpr uint32_t kTimerDirectCallNumber = 34;
constexpr uint32_t kTimerDirectCallerId = 35;
// Codes above this are refused before any lookup, so a new highest request code needs this raised
// too.
constexpr int32_t kLastAction = 36;
constexpr int kSmsTextLimit = 160;

// The key a pressed or released button stands for, by request code.
uint32_t ButtonKey(int32_t nAction, const CString& strArgument) {
  switch (nAction) {
    case 9:
    case 16:
      // The cast keeps a character above 0x7F in one byte: where char is signed, 0xE9 would
      // otherwise widen to 0xFFFFFFE9.
      return strArgument.IsEmpty() ? 0 : uint32_t(static_cast<unsigned char>(strArgument[0]));
    case 10:
    case 17:
      return 0x26;  // up
    case 11:
    case 18:
      return 0x28;  // down
    case 12:
    case 19:
      return 0x25;  // left
    case 13:
    case 20:
      return 0x27;  // right
    case 14:
    case 21:
      return 0x0D;  // Enter: call
    case 15:
    case 22:
      return 0x1B;  // Esc: hang up
    case 23:
      // 0x2E is the character '.', which ApiDialKey reads as a backspace without a tone.
      return 0x2E;  // remove the last dialled character
    default:
      return 0;
  }
}

struct TStatusWord {
  const char* pszWord;
  int32_t nStatus;  // 0: logon or logoff command
  const char* pszReply;
};
// SetOwnStatus matches the word ignoring case and answers with the reply text, which can differ
// from the word: notavailable answers NA.
constexpr TStatusWord kStatusWords[] = {
    {"online", eStatusOnline, "ONLINE"},          {"offline", eStatusOffline, "OFFLINE"},
    {"away", eStatusAway, "AWAY"},                {"notavailable", eStatusNA, "NA"},
    {"busy", eStatusBusy, "BUSY"},                {"appearoffline", eStatusAppearOffline, "APPEAROFFLINE"},
};

}  // namespace

void CDesktopApiBridge::ApiLog(const CString& strText) {
  if (!m_window.HasSwitch("voipapitrace")) return;
  CString strLine;
  strLine.Format("VoipApiDEBUG %s", strText.GetString());
  m_window.LogLine(strLine);
}

// Holds the kernel lock over the whole walk, so that the count and the entries belong together. An
// empty contact list makes mode 1 return false, while mode 2 without a match, or an unknown mode,
// returns true with an empty vector. A caller must therefore check the vector and not only the
// result.
bool CDesktopApiBridge::ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString& strName) {
  contacts.clear();
  CSingleLock lock(m_pLock, TRUE);
  switch (nMode) {
    case 0:
      contacts.push_back(m_account.ownProfile);
      return true;
    case 1: {
      const int nCount = m_contacts.GetCount();
      contacts.reserve(size_t(nCount > 0 ? nCount : 0));
      CContact contact;
      for (bool bMore = m_contacts.GetFirst(contact); bMore && int(contacts.size()) < nCount;
           bMore = m_contacts.GetNext(contact))
        contacts.push_back(contact);
      return nCount > 0;
    }
    case 2: {
      // The first contact whose first number is the text, as written.
      CContact contact;
      for (bool bMore = m_contacts.GetFirst(contact); bMore; bMore = m_contacts.GetNext(contact))
        if (contact.m_astrNumbers[0] == strName) {
          contacts.push_back(contact);
          break;
        }
      return true;
    }
    default:
      return true;
  }
}

bool CDesktopApiBridge::ApiGetCallHistory(std::vector<TApiHistoryEntry>& entries) {
  entries.clear();
  return m_kernel.GetCallHistory(entries);
}

// Types come in pairs that share one name, even to read and odd to write: 4 and 5 both divide to 2
// and give pOutput. The pointer leads to the main window's own string, so use it only while the
// kernel lock is held.
CString* CDesktopApiBridge::DeviceName(int32_t nType) {
  switch (nType / 2) {
    case 0:
      return m_devices.pOutputSP;
    case 1:
      return m_devices.pInputSP;
    case 2:
      return m_devices.pOutput;
    case 3:
      return m_devices.pInput;
    default:
      return nullptr;
  }
}

bool CDesktopApiBridge::ApiAudioDevice(int32_t nType, CString& strName) {
  strName.Trim();
  // Keeps DeviceName from returning null below. Negative types need their own test, since -1 / 2
  // is 0 in C++ and would select the first device.
  if (nType < 0 || nType > 7) return true;
  bool bChanged = false;
  {
    // The lock ends with this block, so the request below is posted without holding it, and only
    // when the stored name really changed.
    CSingleLock lock(m_pLock, TRUE);
    CString* pName = DeviceName(nType);
    if (nType % 2 == 0) {
      strName = *pName;
    } else if (*pName != strName) {
      *pName = strName;
      bChanged = true;
    }
  }
  // The main window applies the new devices on its own thread.
  if (bChanged) m_window.PostCallRequest(0, 7);
  return true;
}

bool CDesktopApiBridge::ApiStartCall(int32_t nMode, const CString& strTarget, uint32_t& nCallId, bool bDirect,
                                     const CString&, int32_t nContactKind) {
  // A contact the server found is a user to call computer to computer,
  // unless it is a telephone number held as a contact: that one is dialled.
  constexpr int32_t kDialNumber = 2;
  const int32_t nKind = nMode == 1 && nContactKind == eContactPhone ? kDialNumber : nMode;
  int32_t nId = -1;
  // The false keeps the setup check, and bDirect is passed on as the phone-to-phone choice.
  const bool bStarted = m_window.StartQuietCall(nKind, strTarget, nId, false, bDirect);
  // The id stays -1 when no call started, so the caller then gets 0xFFFFFFFF.
  nCallId = uint32_t(nId);
  return bStarted;
}

bool CDesktopApiBridge::ApiPostRequest(uint32_t nCallId, int32_t nRequest) {
  m_window.PostCallRequest(nCallId, nRequest);
  return true;
}

// The argument is the digits, then %%, then the call id: 12%%345 posts the keys 1 and 2 if call
// 345 is established. The id only decides whether keys are posted; the keys carry no call id.
bool CDesktopApiBridge::SendDtmf(const CString& strArgument) {
  const int nSeparator = strArgument.Find("%%");
  if (nSeparator < 0) return false;
  const CString strDigits = strArgument.Left(nSeparator);
  const CString strId = strArgument.Mid(nSeparator + 2);
  // An empty id is refused before strtol, which would turn it into 0 and ask about call 0.
  if (strId.IsEmpty() || !m_kernel.IsCallEstablished(int32_t(std::strtol(strId, nullptr, 10)))) return false;
  // Each digit is played and sent like a key of the dial pad.
  for (int i = 0; i < strDigits.GetLength(); ++i) m_window.PostKeyPress(uint32_t(static_cast<unsigned char>(strDigits[i])));
  return true;
}

// Appends the reply to strOut, so text already there is kept. The reply names the status asked
// for, not one reached: ONLINE is also the answer when a logon has only been requested.
bool CDesktopApiBridge::SetOwnStatus(const CString& strWord, CString& strOut) {
  for (const TStatusWord& status : kStatusWords) {
    if (strWord.CompareNoCase(status.pszWord) != 0) continue;
    if (status.nStatus == eStatusOnline) {
      // Without a logon, going online means starting one by the menu command; the idle watch is
      // armed here only for a user who is already logged on.
      if (m_kernel.IsLoggedOn()) {
        m_kernel.SetUserStatus(eStatusOnline);
        m_window.ArmTimer(kApiIdleWatchTimer);
      } else {
        m_window.RunMenuCommand(kCommandLogon);
      }
    } else if (status.nStatus == eStatusOffline) {
      m_window.RunMenuCommand(kCommandLogoff);
    } else {
      m_kernel.SetUserStatus(status.nStatus);
    }
    strOut += status.pszReply;
    return true;
  }
  strOut += "UNKNOWN";
  return false;
}

CString CDesktopApiBridge::ListSmsSenders() {
  CSingleLock lock(m_pLock, TRUE);
  CStringArray numbers;
  m_account.ownProfile.GetMobileNumbers(numbers);
  CString strList;
  for (int i = 0; i < numbers.GetSize(); ++i) {
    // Offers only numbers that pass the same test as in ChooseSmsSender, so the two must change
    // together.
    if (!m_account.ownProfile.MatchesVerifiedNumber(numbers[i])) continue;
    if (!strList.IsEmpty()) strList += ", ";
    strList += numbers[i];
  }
  return strList;
}

// Picks the user's own verified number that equals the request, with a leading 00 also tried as +:
// 0049123 matches a stored +49123, and the stored spelling is kept. Without a match the kernel's
// current sender is used, so the returned number can differ from the one asked for.
CString CDesktopApiBridge::ChooseSmsSender(const CString& strNumber) {
  CString strChoice = strNumber;
  const CString strAlternative = strChoice.Left(2) == "00" ? "+" + strChoice.Mid(2) : CString();
  CStringArray numbers;
  bool bMatched = false;
  {
    // The lock covers only the profile and is released before the kernel calls below, which take
    // it themselves.
    CSingleLock lock(m_pLock, TRUE);
    m_account.ownProfile.GetMobileNumbers(numbers);
    for (int i = 0; i < numbers.GetSize() && !bMatched; ++i) {
      const CString& strOwn = numbers[i];
      if (!m_account.ownProfile.MatchesVerifiedNumber(strOwn)) continue;
      if (strOwn == strChoice || (!strAlternative.IsEmpty() && strOwn == strAlternative)) {
        strChoice = strOwn;
        bMatched = true;
      }
    }
  }
  if (!bMatched || strChoice.IsEmpty()) strChoice = m_kernel.GetSmsOriginator();
  // Settings are written only when the choice changed, which spares a save on a repeated request.
  if (m_kernel.SetSmsOriginator(strChoice)) m_kernel.SaveSettings();
  CSingleLock lock(m_pLock, TRUE);
  m_strSmsOriginator = strChoice;
  return strChoice;
}

// Works on copies, so that the window call runs without the lock. The stored text stays after
// sending, so further destinations get the same text until request 33 replaces it.
void CDesktopApiBridge::SendSms(const CString& strDestination) {
  CString strSender, strText;
  {
    CSingleLock lock(m_pLock, TRUE);
    strSender = m_strSmsOriginator;
    strText = m_strSmsText;
  }
  // With no sender chosen through the API yet, the kernel's is used and remembered for later
  // messages.
  if (strSender.IsEmpty()) {
    strSender = m_kernel.GetSmsOriginator();
    CSingleLock lock(m_pLock, TRUE);
    m_strSmsOriginator = strSender;
  }
  m_window.SendSms(strDestination, strSender, strText);
}

// False means that the code is out of range or has no case, such as 29, or that SendDtmf or
// SetOwnStatus refused the argument.
bool CDesktopApiBridge::ApiUiAction(int32_t nAction, const CString& strArgument, CString& strOut) {
  if (nAction < 0 || nAction > kLastAction) return false;
  for (const TTimerAction& action : kTimerActions)
    if (action.nAction == nAction) {
      m_window.ArmTimer(action.nTimer);
      return true;
    }
  if (const uint32_t nKey = ButtonKey(nAction, strArgument)) {
    m_window.PostKeyPress(nKey);
    return true;
  }
  switch (nAction) {
    case 1:
      m_window.HideToTray();
      return true;
    case 9:
    case 16:
      return true;  // a button without a character
    case 25:
      m_window.SetDialText(strArgument);
      return true;
    case 26:
      strOut = m_window.GetDialText();
      return true;
    case 27:
      return SendDtmf(strArgument);
    case 28:
      strOut.Format("%u", unsigned(m_window.GetCurrentPage()));
      return true;
    case 30:
      return SetOwnStatus(strArgument, strOut);
    case 31:
    case 32: {
      CSingleLock lock(m_pLock, TRUE);
      CString& strValue = nAction == 31 ? m_strDirectCallNumber : m_strDirectCallerId;
      strValue = strArgument;
      strOut = strValue;
      // The value is in place before the timer is armed, because the main window then fetches it
      // with GetDirectCallNumber or GetDirectCallerId, which take this lock.
      lock.Unlock();
      m_window.ArmTimer(nAction == 31 ? kTimerDirectCallNumber : kTimerDirectCallerId);
      return true;
    }
    case 33: {
      CSingleLock lock(m_pLock, TRUE);
      m_strSmsText = strArgument.Left(kSmsTextLimit);
      // The caller gets back the text as kept: of 200 characters, the first 160.
      strOut = m_strSmsText;
      return true;
    }
    case 34:
      strOut = ListSmsSenders();
      return true;
    case 35:
      strOut = ChooseSmsSender(strArgument);
      return true;
    case 36:
      SendSms(strArgument);
      strOut = strArgument;
      return true;
    default:
      return false;
  }
}

// Returns a copy made under the lock. The stored value is not cleared, so it stays until the next
// request 31.
CString CDesktopApiBridge::GetDirectCallNumber() {
  CSingleLock lock(m_pLock, TRUE);
  return m_strDirectCallNumber;
}

CString CDesktopApiBridge::GetDirectCallerId() {
  CSingleLock lock(m_pLock, TRUE);
  return m_strDirectCallerId;
}
