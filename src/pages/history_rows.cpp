/*
 * Turns the facts of one history entry into the texts, sort time and icon of its row, and decides
 * what calling back does and which commands its menu holds. The functions work only on their
 * arguments and return new values, so they need no order of calls and share no state. Descriptions
 * pass through NeutralizeMarkup before any link is added, because the list reads markup in them.
 * Flags in the results, such as bNameSet and bShow, tell the caller which parts to use.
 */
#include "pages/history_rows.h"

#include <algorithm>

#include "net/dns_answer.h"

namespace {

// Causes 0 to 3 get their text alone; any other value, negative ones included, also gets the link.
bool IsPlainEndCause(int32_t nCause) { return nCause >= 0 && nCause <= 3; }

// The end text, and after it the error-page link for causes that are not
// plain.
CString DescribeEnd(const CString& strText, const THistoryRowTexts& texts, int32_t nCallType, int32_t nCause,
                    int32_t nEndLocation) {
  // The text is neutralized before the link is appended; the other way round, the link would lose
  // its own angle brackets.
  CString strDescription = NeutralizeMarkup(strText);
  if (!IsPlainEndCause(nCause))
    strDescription += " (" + MakeErrorPageLink(texts, nCallType, nCause, nEndLocation) + ")";
  return strDescription;
}

CString JoinDate(const CString& strDate, const CString& strDuration) {
  return strDuration.IsEmpty() ? strDate : strDate + ", " + strDuration;
}

}  // namespace

CString NeutralizeMarkup(const CString& strText) {
  CString strSafe = strText;
  strSafe.Replace('<', '\x8B');  // single left-pointing angle quotation mark
  strSafe.Replace('>', '\x9B');
  return strSafe;
}

CString MakeErrorPageLink(const THistoryRowTexts& texts, int32_t nCallType, int32_t nCause, int32_t nEndLocation) {
  // Encoding keeps characters of the name from being read as part of the query. The result needs
  // its own variable because Format receives a pointer into it.
  const std::string strUser = Zel::Net::PercentEncode(texts.strUserName.Std());
  CString strLink;
  strLink.Format("<a href=%s?username=%s&language=%d&calltype=%d&cause=%d&endlocation=%d>%s</a>",
                 texts.strErrorPageUrl.GetString(), strUser.c_str(), texts.nLanguageId, int(nCallType), int(nCause),
                 int(nEndLocation), NeutralizeMarkup(texts.strMoreInfo).GetString());
  return strLink;
}

int GetCallIcon(int32_t nDirection, int32_t nEndCause, bool bHasRecording, bool bNewVoicemail) {
  // A recording decides the icon before direction and end cause are looked at.
  if (bHasRecording) return bNewVoicemail ? eHistoryIconNewVoicemail : eHistoryIconRecording;
  // Added to an icon index, this picks the outgoing twin that follows it: busy is 4 or 5, missed 2
  // or 3, failed 6 or 7, rejected 8 or 9. Those pairs must stay next to each other in the image
  // table.
  const int nOutgoing = nDirection == 2 ? 1 : 0;
  switch (nEndCause) {
    case 1:
      return nDirection == 1 ? eHistoryIconIncoming : nDirection == 2 ? eHistoryIconOutgoing : eHistoryIconNone;
    case 2:
      return eHistoryIconBusy + nOutgoing;
    case 3:
      return eHistoryIconMissed + nOutgoing;
    case 24:
      return eHistoryIconRejected + nOutgoing;
    case 7:
    case 19:
    case 20:
      // These three causes show the same icon whatever the direction, unlike the cases that add
      // nOutgoing.
      return eHistoryIconOutgoingUnanswered;
    default:
      return eHistoryIconFailed + nOutgoing;
  }
}

THistoryRow MakeCallRow(const THistoryCallFacts& facts, const THistoryRowTexts& texts) {
  THistoryRow row;
  const CString& N = facts.strNumber;
  const CString& M = facts.strName;
  const CString& D = facts.strDisplayName;
  row.bNameSet = true;
  // The order of these tests sets the precedence: with a number the display name wins over the
  // plain name. Number 100, display name Ann Lee and name ann give "Ann Lee (100)"; without the
  // display name the row says "ann (100)".
  if (N.IsEmpty() && M.IsEmpty())
    row.strName = texts.strPrivateNumber;
  else if (!N.IsEmpty() && !D.IsEmpty())
    row.strName = D + " (" + N + ")";
  else if (!N.IsEmpty() && !M.IsEmpty())
    row.strName = M + " (" + N + ")";
  else if (!D.IsEmpty())
    row.strName = D;
  else if (!M.IsEmpty())
    row.strName = M;
  else if (!N.IsEmpty())
    row.strName = N;
  else
    row.bNameSet = false;
  row.strTimeText = JoinDate(facts.strDateText, facts.strDurationText);
  row.nTime = facts.nStartTime;
  row.bDescriptionSet = true;
  row.strDescription = DescribeEnd(facts.strEndCauseText, texts, facts.nCallType, facts.nEndCause, facts.nEndLocation);
  row.nIcon = GetCallIcon(facts.nDirection, facts.nEndCause, facts.bHasRecording, facts.bNewVoicemail);
  return row;
}

THistoryRow MakeSmsRow(const THistorySmsFacts& facts, const THistoryRowTexts& texts) {
  THistoryRow row;
  row.bNameSet = true;
  row.strName = facts.strOtherPartyText;
  row.strTimeText = facts.strTimeText;
  row.nTime = facts.nTime;
  // Anything but a sent SMS returns with bDescriptionSet false, so the page leaves the row's
  // description as it is.
  if (facts.nDirection != 2) {
    row.nIcon = eHistoryIconSmsReceived;
    return row;
  }
  row.bDescriptionSet = true;
  row.strDescription = NeutralizeMarkup(facts.strStatusText);
  switch (facts.nState) {
    case 3:
      row.nIcon = eHistoryIconSmsFailed;
      // The facts of an SMS hold no call type or end location, so the link gets the fixed values
      // 10 and 2. State 7 shares the failed icon but gets no link.
      row.strDescription += " (" + MakeErrorPageLink(texts, 10, facts.nEndCause, 2) + ")";
      break;
    case 4:
      row.nIcon = eHistoryIconSmsDelivered;
      break;
    case 7:
      row.nIcon = eHistoryIconSmsFailed;
      break;
    default:
      row.nIcon = eHistoryIconSmsPending;
      break;
  }
  return row;
}

THistoryRow MakeClick2CallRow(const THistoryClick2CallFacts& facts, const THistoryRowTexts& texts) {
  THistoryRow row;
  row.bNameSet = true;
  // The format text must hold exactly two %s, filled with the first and then the second number; a
  // translated text has to keep both.
  row.strName.Format(texts.strClick2CallFormat.GetString(), facts.strANumber.GetString(),
                     facts.strBNumber.GetString());
  row.nTime = facts.nStartTime;
  row.bDescriptionSet = true;
  // Cause 22 also goes without the error-page link that DescribeEnd would add for it.
  if (facts.nEndCause == 22) {
    // The length of such a call is not known, whatever was stored.
    row.strTimeText = facts.strDateText + ", " + texts.strDuration + " unknown";
    row.strDescription = NeutralizeMarkup(facts.strEndText);
  } else {
    row.strTimeText = facts.strDurationText.IsEmpty()
                          ? facts.strDateText
                          : facts.strDateText + ", " + texts.strDuration + " " + facts.strDurationText;
    row.strDescription = DescribeEnd(facts.strEndText, texts, 11, facts.nEndCause, facts.nEndLocation);
  }
  row.nIcon = eHistoryIconClick2Call;
  return row;
}

THistoryRow MakeQueuedMessageRow(const THistoryQueuedMessageFacts& facts) {
  THistoryRow row;
  row.bNameSet = true;
  row.strName = facts.strSender;
  row.strTimeText = facts.strTimeText;
  row.nTime = facts.nTime;
  row.bDescriptionSet = true;
  row.strDescription = NeutralizeMarkup(facts.strText);
  row.nIcon = facts.bRead ? eHistoryIconMessageRead : eHistoryIconMessageUnread;
  return row;
}

THistoryCallAction DecideCallBack(const CString& strNumber, const CString& strName, int32_t nCallType,
                                  bool bNameIsContact) {
  THistoryCallAction action;
  // With number 100, name bob and call type 3 the target is bob, although there is a number; with
  // call type 1 it is 100.
  const bool bByName = strNumber.IsEmpty() || nCallType == 3 || nCallType == 4 || nCallType == 7 || nCallType == 12;
  if (bByName) {
    action.eKind = bNameIsContact ? THistoryCallAction::eCallContact : THistoryCallAction::eCallUser;
    action.strTarget = strName;
  } else {
    action.eKind = THistoryCallAction::eCallNumber;
    action.strTarget = strNumber;
  }
  return action;
}

THistoryCallAction DecideClick2CallBack(const CString& strANumber, const CString& strBNumber) {
  THistoryCallAction action;
  // The untouched action is eNothing, so an entry without a second number starts no call.
  if (strBNumber.IsEmpty()) return action;
  action.eKind = THistoryCallAction::eClick2Call;
  action.strTarget = strBNumber;
  action.strFirstLeg = strANumber;
  return action;
}

THistoryCallAction DecideSmsCallBack(const CString& strNumber) {
  THistoryCallAction action;
  if (strNumber.IsEmpty()) return action;
  action.eKind = THistoryCallAction::eCallNumber;
  action.strTarget = strNumber;
  return action;
}

THistoryMenu BuildHistoryMenu(int nSelected, int nKind, bool bHasRecording) {
  THistoryMenu menu;
  std::vector<unsigned> items = {kCmdHistoryView,  kCmdHistoryCall,  kCmdHistoryPlayback,   0,
                                 kCmdHistoryDelete, kCmdHistoryClear, 0, kCmdHistoryAddContact};
  // The separator above "Add to Contacts..." is the second one.
  auto remove = [&](unsigned nCommand) { items.erase(std::find(items.begin(), items.end(), nCommand)); };
  // Index 6 is the second separator only while all eight items are there, so this has to run
  // before any remove call.
  auto removeLastSeparator = [&]() { items.erase(items.begin() + 6); };
  // This and the unknown kind below return a menu with bShow false and no items.
  if (nSelected <= 0) return menu;
  // With several rows the kind is ignored and nDefault stays 0, so no command is the default.
  if (nSelected >= 2) {
    remove(kCmdHistoryAddContact);
    remove(kCmdHistoryCall);
    remove(kCmdHistoryPlayback);
  } else {
    switch (nKind) {
      case eHistoryEntryCall:
        menu.nDefault = kCmdHistoryCall;
        remove(kCmdHistoryView);
        if (!bHasRecording) remove(kCmdHistoryPlayback);
        break;
      case eHistoryEntryMessage:
        menu.nDefault = kCmdHistoryView;
        // A queued message loses "Add to Contacts..." too, so the separator above it goes as well.
        // What remains is view, separator, delete and clear.
        removeLastSeparator();
        remove(kCmdHistoryAddContact);
        remove(kCmdHistoryCall);
        remove(kCmdHistoryPlayback);
        break;
      case eHistoryEntrySms:
        menu.nDefault = kCmdHistoryView;
        remove(kCmdHistoryPlayback);
        break;
      case eHistoryEntryClick2Call:
        menu.nDefault = kCmdHistoryCall;
        remove(kCmdHistoryPlayback);
        remove(kCmdHistoryView);
        break;
      default:
        return menu;
    }
  }
  // Set only after the kind has been accepted, so a caller that tests bShow never gets a
  // half-built list.
  menu.bShow = true;
  menu.items = items;
  return menu;
}
