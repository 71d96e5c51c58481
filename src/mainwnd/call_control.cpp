/*
 * Starts, answers and ends calls for the main window, asking the user where a choice is needed.
 * StartCall works in stages: echo test, refusal while another call is in set-up, resolving the
 * text to a contact, number or user, the own number for phone-to-phone, the conference question,
 * and then the factory. Failure texts go through Report, where bQuiet picks a popup over a modal
 * box. After an ordinary start the other calls are put on hold unless the new one joins a
 * conference. Calls are known by id, with -1 for none.
 */
#include "mainwnd/call_control.h"

#include <string>

namespace {

enum : uint32_t {
  kTextEmptyNumber = 187,
  kTextEndAllCalls = 289,
  kTextAlreadyCalling = 406,
  kTextSomeoneCalling = 407,
  kTextOneSetupAtATime = 408,
  kTextOutgoingActive = 462,
  kTextNoPhoneToPhoneForUsers = 618,
};

enum : uint32_t {
  kBoxOk = 0x0,
  kBoxOkCancel = 0x1,
  kBoxYesNo = 0x4,
  kIconError = 0x10,
  kIconQuestion = 0x20,
  kIconWarning = 0x30,
  kIconInformation = 0x40,
};
constexpr int32_t kAnswerOk = 1;
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kDirectionInbound = 1;
constexpr int32_t kDirectionOutbound = 2;
constexpr int32_t kPageStart = 1050;
constexpr int32_t kPageContacts = 1051;
constexpr uint32_t kTimerWanTestStart = 42;
constexpr int32_t kEndCauseNormal = 1;
constexpr int32_t kEndCauseBusy = 2;
constexpr int32_t kEndCauseNoAnswer = 3;

const char kEchoDestination[] = "ECHO123";
const char kMultipleContacts[] =
    "Multiple contacts found.\nPlease select the contact you want to call from your contactlist.";
const char kConferenceQuestion[] =
    "Do you want to start a conference call?\r\nIf you click 'no' the current call will be put on hold, if you click "
    "'yes' you will be able to talk with both parties simultaneously.";
const char kCannotCallYourself[] = "Sorry, you cannot call yourself.";

CString UnableToStart(const CString& strError) {
  CString strText;
  strText.Format("Unable to start the call.\r\nError: %s", strError.GetString());
  return strText;
}

}  // namespace

// Reduces typed text to digits and plus signs. A '#' in first place asks for a hidden number and
// sets bHideNumber. The bracketed zero has to go before the filter, which would drop the brackets
// but keep the 0: "#+31 (0)20 123" gives "+3120123" with bHideNumber true. The result is empty
// when nothing dialable was typed, and the caller must check for that.
CString CleanDialledNumber(CString strText, bool& bHideNumber) {
  if (!bHideNumber && !strText.IsEmpty() && strText[0] == '#') {
    bHideNumber = true;
    strText.Delete(0);
  }
  for (const char* pszGroup : {"(0)", "( 0 )"}) {
    const int nAt = strText.Find(pszGroup);
    if (nAt >= 0) strText.Delete(nAt, int(std::char_traits<char>::length(pszGroup)));
  }
  CString strNumber;
  for (int i = 0; i < strText.GetLength(); ++i)
    if ((strText[i] >= '0' && strText[i] <= '9') || strText[i] == '+') strNumber.AppendChar(strText[i]);
  return strNumber;
}

void CCallControl::Report(bool bQuiet, const CString& strText, uint32_t nStyle) {
  if (bQuiet)
    m_window.ShowErrorPopup(strText);
  else
    m_window.MessageBox(strText, nStyle);
}

// The calls' states are not looked at: each listed row except the given one gets the hold request.
void CCallControl::HoldOthers(int32_t nCallId) {
  for (int32_t nId : m_window.GetCallRowIds())
    if (nId != nCallId) m_kernel.HoldCall(nId);
}

void CCallControl::AfterStart(int32_t nCallId, const CString& strText) {
  m_tones.PlayDialTones();
  m_window.UpdateCallRow(nCallId);
  CString strOwner;
  int32_t nKind = 0;
  bool bAmbiguous = false;
  // The name is set only when the owner is unambiguous, since with several matches the row could
  // show the wrong person.
  if (m_kernel.FindNumberOwner(strText, m_account.ownProfile.m_nCountry, strOwner, nKind, bAmbiguous) && !bAmbiguous)
    m_kernel.SetCallOtherPartyName(nCallId, strOwner);
}

bool CCallControl::StartEchoTestCall(bool bQuiet, int32_t* pCallId) {
  int32_t nLocalId = -1;
  // nCallId is the caller's own variable when one is given, so a path that starts nothing must
  // leave it at -1.
  int32_t& nCallId = pCallId ? *pCallId : nLocalId;
  nCallId = -1;
  TOutgoingCall call;
  call.bEcho = true;
  call.strDestination = kEchoDestination;
  call.nCountry = m_account.ownProfile.m_nCountry;
  call.strCallerId = m_kernel.GetAllowedCallerId();
  call.bQuiet = bQuiet;
  m_window.AddToDialHistory(kEchoDestination);
  // Two calls or more make a conference; the new call then joins it, and the hold step at the end
  // is skipped.
  call.bJoinConference = m_kernel.GetConferenceCallCount() > 1;
  CString strOtherParty, strNumber, strError;
  if (!m_factory.StartCall(call, nCallId, strOtherParty, strNumber, strError)) {
    // The factory gets nCallId by reference, so it is put back to -1 in case a failed start wrote
    // to it.
    nCallId = -1;
    Report(bQuiet, UnableToStart(strError), kBoxOk);
    return false;
  }
  m_window.CountUsage("StartP2P");
  if (!strOtherParty.IsEmpty()) {
    int32_t nKind = 0, nCountry = 0;
    if (m_kernel.FindContactKind(strOtherParty, nKind, nCountry))
      m_window.RecordMostUsed(strOtherParty, nCountry, nKind);
    else
      m_window.RecordMostUsed(strOtherParty, m_account.ownProfile.m_nCountry, eUser);
  }
  m_tones.PlayDialTones();
  m_window.UpdateCallRow(nCallId);
  m_kernel.SetCallOtherPartyName(nCallId, kEchoDestination);
  if (!call.bJoinConference) HoldOthers(nCallId);
  return true;
}

bool CCallControl::StartCall(int32_t nKind, CString strText, bool bKnownContact, bool bQuiet, int32_t* pCallId,
                             bool bSkipSetupCheck, bool bPhoneToPhone, const CString* pCallerNumber) {
  // A started echo test ends here and so passes over the set-up check, the contact lookup and the
  // conference question.
  if (strText.CompareNoCase("echo123") == 0 && StartEchoTestCall(bQuiet, pCallId)) return true;

  m_window.KillTimer(kTimerWanTestStart);
  const int32_t nWanRoute = m_kernel.TakeBestWanRoute();
  strText.Trim();
  int32_t nLocalId = -1;
  int32_t& nCallId = pCallId ? *pCallId : nLocalId;
  nCallId = -1;

  // Only one call may be in set-up at a time. The first row found in that state refuses the new
  // call, and its direction picks the text; bSkipSetupCheck lets a caller go past this.
  if (!bSkipSetupCheck)
    for (int32_t nId : m_window.GetCallRowIds()) {
      int32_t nDirection = 0;
      if (!m_kernel.IsCallSettingUp(nId, nDirection)) continue;
      const uint32_t nTextId = nDirection == kDirectionInbound    ? kTextSomeoneCalling
                               : nDirection == kDirectionOutbound ? kTextAlreadyCalling
                                                                  : kTextOneSetupAtATime;
      Report(bQuiet, m_texts.Load(nTextId), kBoxOk);
      return false;
    }

  const int32_t nCountry = m_account.ownProfile.m_nCountry;
  // The order settles what the text means: speed dial or contact first, then a valid phone number,
  // then a contact's name, and finally a user name. Since the name lookup comes after the number
  // check, text that is a valid number is dialled even if a contact bears it as a name.
  if (nKind == eResolve) {
    CContact contact;
    bool bFound = m_kernel.FindSpeedDialContact(strText, contact) || m_kernel.GetContact(strText, contact);
    if (!bFound) {
      if (m_kernel.IsValidPhoneNumber(strText, nCountry)) {
        nKind = eNumber;
      } else {
        bool bAmbiguous = false;
        bFound = m_kernel.FindContactByName(strText, contact, bAmbiguous);
        if (bAmbiguous) {
          Report(bQuiet, kMultipleContacts, kIconError);
          m_window.ShowPage(kPageContacts);
          return false;
        }
        if (!bFound) nKind = eUser;
      }
    }
    if (bFound) {
      // The contacts page picks the contact's destination and comes back
      // with its kind.
      m_window.CallContact(contact);
      // True means that the request was handed on; this call leaves *pCallId at -1.
      return true;
    }
  }

  const CString strCliSection = UserSection("Click2Call", m_account.strUserName);
  CString strOwnNumber = GetPhoneToPhoneOrigin(m_profile, m_account.strUserName);
  // A number passed in wins over the stored one and is not saved; only what the user enters at the
  // question below goes into the profile.
  if (pCallerNumber && !pCallerNumber->IsEmpty()) strOwnNumber = *pCallerNumber;
  if (bPhoneToPhone && strOwnNumber.IsEmpty()) {
    if (!m_window.AskOwnNumber(strOwnNumber)) return false;
    m_profile.SetString(strCliSection, "Cli", strOwnNumber);
    m_window.EnableDirectCallInput();
  }

  bool bConference = false;
  // The question comes up only when exactly one call is active and it is connected. With two or
  // more active calls the conference count further down decides alone.
  if (!bQuiet && !bPhoneToPhone && m_kernel.GetActiveCallCount() == 1) {
    const int32_t nConnected = m_kernel.GetConnectedCallId();
    if (nConnected != -1) {
      if (m_window.MessageBox(kConferenceQuestion, kBoxYesNo | kIconQuestion) == kAnswerYes) {
        m_kernel.AddCallToConference(nConnected);
        bConference = true;
      }
      // Also reached after a "no": a connected call that already is in a conference makes the new
      // call join it.
      if (m_kernel.IsCallInConference(nConnected)) bConference = true;
    }
  }

  TOutgoingCall call;
  call.nCountry = nCountry;
  call.nWanRoute = nWanRoute;
  call.bQuiet = bQuiet;
  bool bStarted = false;
  CString strOtherParty, strNumber, strError;
  if (nKind == eNumber) {
    // The profile gives the default; a leading '#' can switch hiding on for one call but not off.
    bool bHide = m_account.ownProfile.m_bIncomingNumberFlag != 0;
    const CString strNumberDialled = CleanDialledNumber(strText, bHide);
    if (strNumberDialled.IsEmpty()) {
      Report(bQuiet, m_texts.Load(kTextEmptyNumber), kIconError);
      return false;
    }
    m_window.AddToDialHistory(strNumberDialled);
    CString strOwner;
    int32_t nOwnerKind = 0;
    bool bAmbiguous = false;
    if (!bKnownContact) bKnownContact = m_kernel.FindNumberOwner(strNumberDialled, nCountry, strOwner, nOwnerKind, bAmbiguous);
    // This path returns before AfterStart and HoldOthers, so a phone-to-phone call plays no dial
    // tones here and puts no other call on hold.
    if (bPhoneToPhone && !strOwnNumber.IsEmpty()) {
      int32_t nId = -1;
      if (m_factory.StartClick2Call(strOwnNumber, strNumberDialled, nCountry, bHide, nId, bKnownContact)) {
        nCallId = nId;
        m_window.CountUsage("StartClick2Call");
      }
      return true;
    }
    call.bPstn = true;
    call.strDestination = strNumberDialled;
    call.bHideNumber = bHide;
    call.strCallerId = m_kernel.GetAllowedCallerId();
    call.bJoinConference = bConference || m_kernel.GetConferenceCallCount() > 1;
    call.bKnownContact = bKnownContact;
    bStarted = m_factory.StartCall(call, nCallId, strOtherParty, strNumber, strError);
    if (bStarted) m_window.CountUsage("StartPSTN");
  } else if (nKind == eUser || nKind == eUserBySip) {
    // Phone-to-phone needs a number at the far end, which a user name is not. A "yes" goes on as
    // an ordinary call to the user, anything else leads back to the start page.
    if (bPhoneToPhone) {
      const uint32_t nStyle = kBoxYesNo | kIconWarning;
      // Quietly there is no one to answer the question: nothing starts.
      const bool bYes = !bQuiet && m_window.MessageBox(m_texts.Load(kTextNoPhoneToPhoneForUsers), nStyle) == kAnswerYes;
      if (bQuiet) Report(true, m_texts.Load(kTextNoPhoneToPhoneForUsers), nStyle);
      if (!bYes) {
        m_window.ShowPage(kPageStart);
        return false;
      }
    }
    if (strText.CompareNoCase(m_account.strUserName) == 0) {
      Report(bQuiet, kCannotCallYourself, kBoxOk);
      return false;
    }
    call.strDestination = strText;
    call.bSip = nKind == eUserBySip;
    call.strCallerId = m_kernel.GetAllowedCallerId();
    m_window.AddToDialHistory(strText);
    call.bJoinConference = bConference || m_kernel.GetConferenceCallCount() > 1;
    call.bKnownContact = bKnownContact;
    bStarted = m_factory.StartCall(call, nCallId, strOtherParty, strNumber, strError);
    if (bStarted) {
      m_window.CountUsage("StartP2P");
      int32_t nFoundKind = 0, nFoundCountry = 0;
      // The most-used list takes the best name at hand: the other party the factory reported, else
      // the single owner of the number, else the bare number with kind 0. An ambiguous owner
      // counts as none.
      if (!strOtherParty.IsEmpty()) {
        if (m_kernel.FindContactKind(strOtherParty, nFoundKind, nFoundCountry))
          m_window.RecordMostUsed(strOtherParty, nFoundCountry, nFoundKind);
        else
          m_window.RecordMostUsed(strOtherParty, nCountry, eUser);
      } else {
        CString strOwner;
        bool bAmbiguous = false;
        if (m_kernel.FindNumberOwner(strNumber, nCountry, strOwner, nFoundKind, bAmbiguous) && !bAmbiguous)
          m_window.RecordMostUsed(strOwner, nCountry, nFoundKind);
        else
          m_window.RecordMostUsed(strNumber, nCountry, 0);
      }
    }
  } else {
    return false;
  }

  if (!bStarted) {
    nCallId = -1;
    Report(bQuiet, UnableToStart(strError), kBoxOk);
    return false;
  }
  AfterStart(nCallId, strText);
  // Holding is left out for a joining call, since it would silence the parties it is meant to talk
  // with.
  if (!call.bJoinConference) HoldOthers(nCallId);
  return true;
}

// Settles a conflict with an outgoing call in set-up before answering. A "yes" ends the outgoing
// call and goes on to answer; any other reply refuses the incoming call as busy and returns. Only
// the first such row is asked about, in line with StartCall's rule of one set-up at a time. The
// other calls are held after the answer, so a refusal leaves them as they were.
void CCallControl::AnswerIncomingCall(int32_t nCallId) {
  for (int32_t nId : m_window.GetCallRowIds()) {
    int32_t nDirection = 0;
    if (nId == nCallId || !m_kernel.IsCallSettingUp(nId, nDirection) || nDirection != kDirectionOutbound) continue;
    if (m_window.MessageBox(m_texts.Load(kTextOutgoingActive), kBoxYesNo | kIconWarning) == kAnswerYes) {
      m_kernel.HangupCall(nId, "Incoming call answered", kEndCauseNoAnswer);
      break;
    }
    m_kernel.HangupCall(nCallId, "Incoming call refused because an outgoing is in progress", kEndCauseBusy);
    return;
  }
  m_kernel.AnswerCall(nCallId);
  HoldOthers(nCallId);
}

// A single active call is ended whatever the selection. With two or more active, the selected rows
// are ended, or all rows after a confirmation when none is selected: of rows 1, 4 and 7 a selected
// 4 ends alone, while no selection and OK end all three. The active check only counts calls; the
// final loop does not repeat it.
void CCallControl::HangUpCalls(const CString& strReason, int32_t nCause) {
  std::vector<int32_t> active;
  for (int32_t nId : m_window.GetCallRowIds())
    if (m_kernel.IsCallActive(nId)) active.push_back(nId);
  if (active.empty()) return;
  if (active.size() == 1) {
    m_kernel.HangupCall(active.front(), strReason, nCause);
    return;
  }
  std::vector<int32_t> selected = m_window.GetSelectedCallRowIds();
  if (selected.empty()) {
    if (m_window.MessageBox(m_texts.Load(kTextEndAllCalls), kBoxOkCancel | kIconInformation) != kAnswerOk) return;
    selected = m_window.GetCallRowIds();
  }
  for (int32_t nId : selected) m_kernel.HangupCall(nId, strReason, nCause);
}

// Action 0 answers, 1 hangs up and 2 calls strText as a known user; other values do nothing. The
// first two need a call, so an id of -1 is passed over, while action 2 ignores the id.
void CCallControl::OnPopupButton(int32_t nAction, int32_t nCallId, const CString& strText) {
  switch (nAction) {
    case 0:
      if (nCallId != -1) AnswerIncomingCall(nCallId);
      break;
    case 1:
      if (nCallId != -1) m_kernel.HangupCall(nCallId, "End call by taskwindow-button", kEndCauseNormal);
      break;
    case 2:
      StartCall(eUser, strText, true, false, nullptr, false, false, nullptr);
      break;
    default:
      break;
  }
}
