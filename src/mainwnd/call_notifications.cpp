/*
 * Turns the coded notices of calls and click-to-calls into what the main window shows, the tones,
 * the profile's counters and follow-up work in the kernel. Both entrances put their notice into
 * one queue, and Deliver hands them on in order of arrival to the handler for their sort. The
 * handlers share the steps for rows, for a connected call and for a call's end. The first row
 * stores the page to return to and the last one restores it; likewise the keep-awake timer and the
 * topmost state set at connection are undone when no active call is left.
 */
#include "mainwnd/call_notifications.h"

#include "calls/click2call.h"
#include "records/call_types.h"

namespace {

// Ids for m_texts. 155, 491 and 503 are formatted with an argument, the caller's name or the
// notice's own text; the others are loaded as they are.
enum : uint32_t {
  kTextIsCalling = 155,
  kTextBalanceTooLow = 469,
  kTextDestinationNotFree = 490,
  kTextFreeTimeLimit = 491,
  kTextTestTimeLimit = 503,
  kTextUserNotFound = 546,
  kTextFreeTrialCallsUsed = 566,
};

constexpr uint32_t kBoxOk = 0;
// 0x4 and 0x20 are the Windows styles MB_YESNO and MB_ICONQUESTION; the matching answer for Yes,
// IDYES, is 6.
constexpr uint32_t kBoxYesNoQuestionRemembered = 0x4 | 0x20 | 0x1000000;
constexpr int32_t kAnswerYes = 6;
constexpr int32_t kEndCauseNormal = 1;
constexpr int32_t kEndCauseNoAnswer = 3;
constexpr int32_t kDirectionInbound = 1;
constexpr int32_t kDirectionOutbound = 2;
constexpr int32_t kCallTypeOutgoingPstn = 2;
constexpr int32_t kCallTypeOutgoingP2P = 4;
constexpr uint32_t kOfferAfterCall = 8;
constexpr uint32_t kOfferAfterClick2Call = 9;
constexpr int32_t kApiRemoteHold = 10;

// The notices a user dismissed per account; a connected call reads them.
const char* const kCallNoticeFlags[] = {"DestinationNotFreeCall", "BalanceTooLowCall", "FreeTimeLimitReachedCall",
                                        "TestTimeLimitReachedCall", "MaxFreeTrialCallsReachedCall", nullptr};
// The closing nullptr ends the loop in OnConnected, so a new name has to go before it.
const char* const kClick2CallNoticeFlags[] = {"DestinationNotFreeClick2Call", "BalanceTooLowClick2Call",
                                              "FreeTimeLimitReachedClick2Call", "TestTimeLimitReachedClick2Call",
                                              "MaxFreeTrialCallsReachedClick2Call", nullptr};

// A click-to-call's row goes (no sender today).
constexpr int32_t kClick2CallRowRemoved = 1;

// Valid only for codes whose lParam points to a CString; for the others lParam is a call id. The
// handlers test for null before they dereference the result.
const CString* Text(intptr_t lParam) { return reinterpret_cast<const CString*>(lParam); }

}  // namespace

// Calls of one group share a row, kept under the group's id, so a second call of the group adds
// none but still brings the active calls page to the front.
void CCallNotifications::AddRow(int32_t nId, bool bGroupRow) {
  m_window.SetHighPriority(true);
  CSingleLock lock(m_kernel.KernelLock(), TRUE);
  int32_t nRow = nId;
  int32_t nGroupId = -1;
  if (bGroupRow && m_kernel.GetCallGroupId(nId, nGroupId)) nRow = nGroupId;
  if (!m_window.HasCallRow(nRow)) {
    // Stored only while there is no row yet. With a second call the current page may already be
    // the active calls page, and storing that would lose the page to return to.
    if (m_window.GetCallRowCount() == 0) m_nPageBeforeCall = m_window.GetCurrentPage();
    m_window.AddCallRow(nRow);
  }
  if (m_window.IsActiveCallsTabAutoHidden()) m_window.ShowActiveCallsTab(true);
  m_window.ShowPage(kPageActiveCalls);
}

void CCallNotifications::RemoveRow(int32_t nId) {
  m_window.RemoveCallRow(nId);
  // This also holds when nId had no row and none is left; a repeated removal then finds
  // m_nPageBeforeCall at -1 and has no page to restore.
  if (m_window.GetCallRowCount() == 0) OnLastRowGone();
}

void CCallNotifications::OnLastRowGone() {
  m_window.SetHighPriority(false);
  if (m_nPageBeforeCall != -1) m_window.ShowPage(m_nPageBeforeCall);
  m_nPageBeforeCall = -1;
  // The stored page comes back before the tab is hidden. If the active calls page is still the
  // current one after that, the start page replaces it, so that the window doesn't stay on a
  // hidden tab.
  if (m_window.IsActiveCallsTabAutoHidden()) {
    m_window.ShowActiveCallsTab(false);
    if (m_window.GetCurrentPage() == kPageActiveCalls) m_window.ShowPage(kPageStart);
  }
}

void CCallNotifications::OnConnected(int32_t nId, const char* const* ppszNoticeFlags) {
  const CString strSection = m_account.strUserName + "\\AutoLogon";
  for (const char* const* ppsz = ppszNoticeFlags; *ppsz; ++ppsz)
    if (m_profile.GetInt(strSection, *ppsz, 1) == 0) m_profile.SetInt(strSection, *ppsz, 0);
  const TCallViewSettings view = m_window.CallViewSettings();
  if (view.bHideOnConnection) m_window.HideMainWindow();
  // Done only when this is the sole active call; further calls find the timer and the topmost
  // state already set. OnFinalCommon takes both back after the last one.
  if (m_kernel.GetActiveCalls(nullptr) == 1) {
    m_window.SetTimer(kTimerKeepAwake, 1000);
    if (view.bOnTopWhenConnected) m_window.SetTopMost(true);
  }
  m_window.UpdateCallRow(nId);
  const TWebConfigValues config = m_kernel.WebConfig();
  if (config.abFlags[eCfgAutoAddPstnContacts])
    m_kernel.StartCallUiTimer(nId, uint32_t(config.anInts[eCfgAutoAddPstnContactsTimeout]));
}

// Returns true only when no active call is left. Before that it looks after the calls that remain,
// whichever sort of call has ended.
bool CCallNotifications::OnFinalCommon() {
  // One active call that is also the one held call means that nobody is being spoken to, so it is
  // resumed. With two active calls left nothing is resumed here.
  if (m_kernel.GetActiveCalls(nullptr) == 1 && m_kernel.GetHeldCallCount() == 1)
    m_kernel.ResumeHeldCall(m_kernel.GetFirstHeldCallId());
  // With no connected call any more, a call still ringing changes from the call-waiting tone to
  // the normal ring.
  if (m_kernel.GetConnectedCallId() == -1 && m_kernel.GetRingingCallCount() > 0) {
    m_tones.PlayCallWaiting(false);
    m_tones.PlayRing(true);
  }
  if (m_kernel.GetActiveCalls(nullptr) != 0) return false;
  m_window.KillTimer(kTimerKeepAwake);
  m_window.ShowOwnStatusIcon();
  m_window.SetTopMost(false);
  return true;
}

void CCallNotifications::CountMissedCall() {
  const CString strSection = UserSection("CallHistory", m_account.strUserName);
  // The count lives in the user's profile section and a missing entry counts as 0: a stored 4
  // becomes 5, and that same value is stored and shown.
  const int32_t nCount = m_profile.GetInt(strSection, "Missed Calls", 0) + 1;
  m_profile.SetInt(strSection, "Missed Calls", nCount);
  m_connection.ShowMissedCalls(nCount);
}

void CCallNotifications::OfferToAddContact(const CString& strNumber, const CString& strName) {
  // A call that came with a name needs no offer, and an empty number or the literal text "private
  // number" gives nothing to store.
  if (!strName.IsEmpty() || strNumber.IsEmpty() || strNumber == "private number") return;
  if (!m_kernel.IsNumberOfNoContact(strNumber)) return;
  // Set before the dialog opens, so that it already holds while the dialog is up.
  m_bAddContactFromCall = true;
  m_window.OpenAddContactDialog(strNumber);
}

void CCallNotifications::ShowAccountNotice(uint32_t nTextId, int32_t nKind, const CString* pArgument) {
  const CString strText =
      pArgument ? FormatText(m_texts, nTextId, pArgument->GetString()) : m_texts.Load(nTextId);
  m_window.SetAccountNotice(m_account.strUserName, strText, nKind);
}

void CCallNotifications::OnFreeTrialCallsUsed(int32_t nKind) {
  // With the bonus enabled, the request to the kernel takes the place of the notice, and nKind is
  // then unused.
  if (m_kernel.WebConfig().abFlags[eCfgBonusEnabled])
    m_kernel.SendBonusRequest();
  else
    ShowAccountNotice(kTextFreeTrialCallsUsed, nKind, nullptr);
}

void CCallNotifications::OnCallEvent(uintptr_t nCode, intptr_t lParam) { Deliver({false, nCode, lParam}); }

void CCallNotifications::OnClick2CallEvent(uintptr_t nCode, intptr_t lParam) { Deliver({true, nCode, lParam}); }

void CCallNotifications::Deliver(const TNotice& notice) {
  m_waiting.push_back(notice);
  // While a notice that opens no modal window is being handled, one arriving from inside its
  // handler only joins the queue; the loop further out takes it afterwards, so the two handlers
  // don't interleave.
  if (m_bHolding) return;
  // A notice handled inside a modal window's loop takes the older waiting
  // ones first, so the order holds there too.
  while (!m_waiting.empty()) {
    const TNotice next = m_waiting.front();
    m_waiting.pop_front();
    // For a notice that may open a modal window, holding stays off. Its handler may not return
    // until the user answers, and calls must go on ringing, connecting and ending meanwhile.
    m_bHolding = !MayShowModalWindow(next);
    if (next.bClick2Call)
      HandleClick2CallEvent(next.nCode, next.lParam);
    else
      HandleCallEvent(next.nCode, next.lParam);
    m_bHolding = false;
  }
}

// Must agree with the two handlers: a case that opens a modal window but is not listed here would
// keep all later notices waiting until that window closes.
bool CCallNotifications::MayShowModalWindow(const TNotice& notice) {
  if (notice.bClick2Call) return notice.nCode == uintptr_t(CClick2Call::eCodeOfferContact);
  switch (notice.nCode) {
    case eCallCodeOldPeerText:
    case eCallCodeOfferToPhonebook:
    case eCallCodePersonUnknown:
    case eCallCodeChargeEndNeverConnected:
    case eCallCodeChargeEndConnected:
      return true;
    default:
      return false;
  }
}

void CCallNotifications::HandleCallEvent(uintptr_t nCode, intptr_t lParam) {
  // Compared at full width before narrowing: in a 64-bit build 0x100000001 would otherwise be cut
  // to 1 and pass for a known code. As -1 it reaches the default case.
  const int32_t nCallCode = nCode > uintptr_t(eCallCodeChargeEndConnected) ? -1 : int32_t(nCode);
  CCodedPayload release(nCallCode, lParam, m_pfnDeleteCall);
  // Meaningful only for the codes that carry an id; where lParam is a pointer, the cases use
  // lParam itself.
  const int32_t nId = int32_t(lParam);
  switch (nCallCode) {
    case eCallCodeAnnounced:
      AddRow(nId, true);
      break;
    case eCallCodeForwarded:
      RemoveRow(nId);
      break;
    case eCallCodeToHistory:
      m_window.AddCallToHistory(nCallCode, lParam);
      break;
    case eCallCodeToHistoryCopy:
      // The holder gives up the payload only once AddCallToHistory has accepted it; after a
      // refusal it stays with the holder.
      if (lParam && m_window.AddCallToHistory(nCallCode, lParam)) release.Release();
      break;
    case eCallCodeStartSent:
    case eCallCodeStartFailed:
    case eCallCodeStateChanged:
      m_window.UpdateCallRow(nId);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    case eCallCodeCleanedUp: {
      int32_t nGroupId = -1;
      // ReleaseCall also reports the group, and the row goes under the same id that AddRow chose:
      // the group's if there is one, else the call's own.
      m_kernel.ReleaseCall(nId, nGroupId);
      RemoveRow(nGroupId != -1 ? nGroupId : nId);
      break;
    }
    case eCallCodeConnected:
      OnConnected(nId, kCallNoticeFlags);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    case eCallCodeFinal: {
      // OnFinalCommon has to stand first in the condition, since its work is needed even when WAN
      // testing is off. The test starts only once no call is active.
      if (OnFinalCommon() && m_kernel.WebConfig().abFlags[eCfgWanTestingEnabled]) m_window.StartWanTest();
      m_window.NotifyApiCallStatus(nId, nCallCode);
      const int32_t nEndCause = m_kernel.GetCallEndCause(nId);
      if (nEndCause == kEndCauseNoAnswer && m_kernel.GetCallDirection(nId) == kDirectionInbound) CountMissedCall();
      CString strDuration;
      // Offered only after an outgoing telephone call that ended normally and has a duration text;
      // an empty one rules the offer out.
      if (m_kernel.WebConfig().abFlags[eCfgVerificationAfterConnect] && m_kernel.GetDurationText(nId, strDuration) &&
          !strDuration.IsEmpty() && m_kernel.GetCallType(nId) == kCallTypeOutgoingPstn &&
          nEndCause == kEndCauseNormal)
        m_window.PostVerificationOffer(kOfferAfterCall, 0);
      break;
    }
    case eCallCodeLocalRingingStarted: {
      const TCallViewSettings view = m_window.CallViewSettings();
      if (view.bShowOnIncomingCall) m_window.ShowMainWindow();
      if (view.bNotifyCallMe)
        m_window.ShowIncomingCallPopup(
            nId, FormatText(m_texts, kTextIsCalling, m_kernel.GetCallDisplayName(nId).GetString()));
      m_tones.PlayRing(true);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    }
    case eCallCodeLocalRingingEnded:
      m_tones.PlayRing(false);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    case eCallCodeRemoteRinging: {
      // A telephone call's ring-back comes from the network in the media,
      // except for a call of a group.
      const int32_t nType = m_kernel.GetCallType(nId);
      int32_t nGroupId = -1;
      if (nType == kCallTypeOutgoingP2P || (nType == kCallTypeOutgoingPstn && m_kernel.GetCallGroupId(nId, nGroupId)))
        m_tones.PlayRingBack(true);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    }
    case eCallCodeRemoteRingingEnded: {
      int32_t nGroupId = -1;
      int32_t nDirection = 0;
      // While the group as a whole is still ringing outwards, one member's end neither stops the
      // ring-back tone nor is reported to the API.
      if (m_kernel.GetCallGroupId(nId, nGroupId) && m_kernel.IsCallRinging(nGroupId, nDirection) &&
          nDirection == kDirectionOutbound)
        break;
      m_tones.PlayRingBack(false);
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    }
    case eCallCodeOldPeerText:
      if (lParam) m_window.MessageBox(*Text(lParam), kBoxOk);
      break;
    case eCallCodeLocalHeld:
      m_window.NotifyApiCallStatus(nId, nCallCode);
      break;
    case eCallCodeOfferToPhonebook: {
      CString strNumber, strName, strAccepted;
      // The number the server accepted is fetched too but not used for the offer.
      if (m_kernel.GetCallNumberAndName(nId, strNumber, strName, strAccepted)) OfferToAddContact(strNumber, strName);
      break;
    }
    case eCallCodeNotFree:
      ShowAccountNotice(kTextDestinationNotFree, 3, nullptr);
      break;
    case eCallCodeNoCredit:
      ShowAccountNotice(kTextBalanceTooLow, 4, nullptr);
      break;
    case eCallCodeTimeLimit19:
    case eCallCodeTimeLimit20:
      if (lParam)
        ShowAccountNotice(nCallCode == eCallCodeTimeLimit19 ? kTextFreeTimeLimit : kTextTestTimeLimit,
                          nCallCode == eCallCodeTimeLimit19 ? 5 : 6, Text(lParam));
      break;
    case eCallCodePersonUnknown:
      // The answer's low word is the button; the high word tells whether it
      // was remembered.
      if (lParam && (m_window.RememberedMessageBox("OtherPartyNotFound", m_texts.Load(kTextUserNotFound),
                                                   kBoxYesNoQuestionRemembered) &
                     0xFFFF) == kAnswerYes)
        m_window.ShowSearchDialog(*Text(lParam));
      break;
    case eCallCodeFreeCallsUsed:
      OnFreeTrialCallsUsed(7);
      break;
    case eCallCodeRemoteHeld:
      m_window.NotifyApiCallProperty(nId, kApiRemoteHold, CString());
      break;
    case eCallCodeAcceptedByServer: {
      CString strNumber, strName, strAccepted;
      if (m_kernel.WebConfig().abFlags[eCfgChangeBannerOnCall] &&
          m_kernel.GetCallNumberAndName(nId, strNumber, strName, strAccepted)) {
        // The accepted number, when there is one, goes before the dialled one. Only the first six
        // characters are passed on: 123456789 gives 123456.
        if (!strAccepted.IsEmpty()) strNumber = strAccepted;
        m_window.UpdateBannerForNumber(strNumber.Left(6));
      }
      break;
    }
    case eCallCodeRecordingLeft: {
      CString strNumbers;
      if (m_kernel.GetVoiceMailSmsNotice(strNumbers)) {
        CString strText;
        strText.Format("%s left you a VoiceMail", m_kernel.GetCallDisplayName(nId).GetString());
        m_window.SendSms(strNumbers, strText);
      }
      break;
    }
    case eCallCodeChargeEndNeverConnected:
    case eCallCodeChargeEndConnected:
      m_window.ShowAccountPage(nCallCode);
      break;
    default:
      break;
  }
}

void CCallNotifications::HandleClick2CallEvent(uintptr_t nCode, intptr_t lParam) {
  // The same guard as for calls, but with the last click-to-call code as its bound.
  const int32_t nClickCode = nCode > uintptr_t(CClick2Call::eCodeChargeEndConnected) ? -1 : int32_t(nCode);
  CCodedPayload release(nClickCode, lParam, m_pfnDeleteClick2Call);
  const int32_t nId = int32_t(lParam);
  switch (nClickCode) {
    case CClick2Call::eCodeStarted:
      // A negative id gets no row, so the priority that AddRow would have raised is raised here.
      // Click-to-calls are entered under their own id, never a group's.
      if (nId >= 0) AddRow(nId, false);
      else m_window.SetHighPriority(true);
      break;
    case kClick2CallRowRemoved:
      RemoveRow(nId);
      break;
    case CClick2Call::eCodeToHistory:
      m_window.AddClick2CallToHistory(nId);
      break;
    case CClick2Call::eCodeASideAnswered:
      if (lParam) {
        // The text is stored before the input is enabled, so the profile already has the new value
        // by then.
        m_profile.SetString(UserSection("Click2Call", m_account.strUserName), "Cli", *Text(lParam));
        m_window.EnableDirectCallInput();
      }
      break;
    case CClick2Call::eCodeConnected:
      OnConnected(nId, kClick2CallNoticeFlags);
      break;
    case CClick2Call::eCodeCleanedUp: {
      int32_t nGroupId = -1;
      m_kernel.ReleaseCall(nId, nGroupId);
      // The group id that ReleaseCall fills in is ignored, because AddRow was called without
      // grouping.
      RemoveRow(nId);
      break;
    }
    case CClick2Call::eCodeStateChanged:
      m_window.UpdateCallRow(nId);
      break;
    case CClick2Call::eCodeFinal: {
      // The result is not needed here: unlike a call's end, this one starts no WAN test.
      OnFinalCommon();
      CString strDuration;
      int32_t nEndCause = 0;
      // The end cause counts only if the kernel can supply it; otherwise no offer is posted.
      if (m_kernel.WebConfig().abFlags[eCfgVerificationAfterConnect] && m_kernel.GetDurationText(nId, strDuration) &&
          !strDuration.IsEmpty() && m_kernel.GetClick2CallEndCause(nId, nEndCause) && nEndCause == kEndCauseNormal)
        m_window.PostVerificationOffer(kOfferAfterClick2Call, 0);
      break;
    }
    case CClick2Call::eCodeOfferContact: {
      CString strOwn, strDestination;
      // No name is known here, so an empty one is passed and the decision rests on the number
      // alone.
      if (m_kernel.GetClick2CallNumbers(nId, strOwn, strDestination)) OfferToAddContact(strDestination, CString());
      break;
    }
    case CClick2Call::eCodeNoCredit:
      ShowAccountNotice(kTextBalanceTooLow, 9, nullptr);
      break;
    case CClick2Call::eCodeTimeLimit19:
    case CClick2Call::eCodeTimeLimit20:
      if (lParam) ShowAccountNotice(nClickCode == CClick2Call::eCodeTimeLimit19 ? kTextFreeTimeLimit : kTextTestTimeLimit, nClickCode == CClick2Call::eCodeTimeLimit19 ? 10 : 11,
                                    Text(lParam));
      break;
    case CClick2Call::eCodeFreeCallsUsed:
      OnFreeTrialCallsUsed(12);
      break;
    default:
      break;
  }
}
