// The server's messages: replies and pushes turn into events of the
// connection machine, changes of the stores and of the own profile,
// answers to pending requests and notifications. The kernel never answers
// the server from here.
#include "kernel/contact_message.h"
#include "kernel/kernel.h"
#include "kernel/kernel_strings.h"

namespace {

using Zel::Kernel::FormatKernelString;
using Zel::Kernel::KernelString;
using TValues = Zel::Ng::Signalling::TSignalingValues;

// A message without a result element matches no code at all, so callers that test for code 1 treat
// a reply without a result as not successful.
bool HasResult(const CVoipSignalingMessageV2& message, uint32_t nCode) {
  return message.IsPresent(CVoipSignalingMessageV2::eResultV1) && message.m_ieResultV1.nCode == nCode;
}

// Gives an empty string when the element is absent, so a caller that needs a real name must test
// for eUsernameV1 itself, as HandlePresence does.
CString UserNameOf(const CVoipSignalingMessageV2& message) {
  return message.IsPresent(CVoipSignalingMessageV2::eUsernameV1) ? message.m_ieUsernameV1.strText : CString();
}

// The error text of a failed reply: the result's own text in parentheses
// when it has one.
CString FormatFailure(uint32_t nStringId, const CVoipSignalingMessageV2& message) {
  const CString& strText = message.m_ieResultV1.strText;
  // The parentheses belong to the detail, not to the format string: "busy" becomes "(busy)", while
  // an empty text stays empty and leaves no bare "()" in the message.
  const CString strDetail = strText.IsEmpty() ? CString() : "(" + strText + ")";
  return FormatKernelString(nStringId, int(message.m_ieResultV1.nCode), strDetail.GetString());
}

// The contact texts of the replies 112, 128 and 130; "name exists" is not
// one of 130's.
CString ContactFailureText(int32_t nType, const CVoipSignalingMessageV2& message) {
  const uint32_t nCode = message.m_ieResultV1.nCode;
  // For a move, code 2 falls through to the general text below, which shows the number and the
  // server's own words.
  if (nCode == 2 && nType != MT_MOVE_CONTACT_REPLY) return KernelString(Zel::Kernel::eStrContactNameExists);
  if (nCode == 8) return KernelString(Zel::Kernel::eStrContactNameInvalid);
  return FormatFailure(Zel::Kernel::eStrContactNotModified, message);
}

// Codes 35 and 37 have texts of their own; others get the general text with the code and the
// server's detail. Code 38, which concerns removing a group, is handled in HandleLoggedOnMessage
// and does not come through here.
CString GroupFailureText(const CVoipSignalingMessageV2& message) {
  switch (message.m_ieResultV1.nCode) {
    case 35:
      return KernelString(Zel::Kernel::eStrGroupNameInvalid);
    case 37:
      return KernelString(Zel::Kernel::eStrGroupTooDeep);
    default:
      return FormatFailure(Zel::Kernel::eStrGroupNotModified, message);
  }
}

}  // namespace

// Filters a message in stages, and the order matters. Connect replies go first, then messages of
// other sessions are dropped, then server errors and a lost logon end the processing. What remains
// passes through the switch on connection-level replies, and only in the logged-on state does it
// reach the stores and the pending requests. The lock is held throughout, so the state and the
// session number cannot change on another thread that honours the lock between these steps.
void CKernel::HandleServerMessage(const CVoipSignalingMessageV2& message) {
  CSingleLock lock(m_pLock, TRUE);
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  // This has to come before the session comparison, because a connect reply is what brings the
  // session number: HandleConnectReply takes it over from the header.
  if (nType == MT_CONNECT) {
    HandleConnectReply(message);
    return;
  }
  // A message of another session says nothing about this one, not even
  // that the server failed.
  if (message.m_ieHeaderV2.nSessionId != m_nSessionId) return;
  if (nType == MT_ERROR) {
    PostEvent(evtServerError);
    if (message.IsPresent(CVoipSignalingMessageV2::eResultV1))
      Log("An error message was received (%s)", message.m_ieResultV1.strText.GetString());
    else
      Log("An error message was received");
    return;
  }
  // Code 7 counts in a message of whatever type, and the return means that neither the stores nor
  // a pending request see that message.
  if (HasResult(message, 7)) {
    PostEvent(evtServerError);
    Log("The user is not logged on anymore. The userserver has probably been restarted.");
    return;
  }

  const bool bSuccess = HasResult(message, 1);
  const bool bUserInfo = message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2);
  switch (nType) {
    case MT_LOGON_REPLY:
      if (bSuccess) {
        m_nSessionId = message.m_ieHeaderV2.nSessionId;
        // The profile is replaced only when the reply carries user information; otherwise the
        // names and the e-mail address known so far stay.
        if (bUserInfo) {
          m_strUserName = message.m_ieUserInfoV2.strUserName;
          m_strOwnDisplayName = message.m_ieUserInfoV2.strDisplayName;
          m_strOwnEmail = message.m_ieUserInfoV2.strEmail;
        }
        PostEvent(evtLogonOk, &message);
        SetHeartbeatInterval(message);
      } else {
        PostEvent(evtLogonFail, &message);
      }
      break;
    case MT_REGISTER_REPLY:
      // Stopped on both outcomes, since any answer ends the wait; otherwise the time-out could
      // still fire after the registration was decided.
      StopTimer(tmrRegistration);
      if (bSuccess) {
        m_nSessionId = message.m_ieHeaderV2.nSessionId;
        PostEvent(evtRegisterOk, &message);
        // Unlike the logon branch, this one leaves m_strUserName as it is and takes over only the
        // display name and the e-mail address.
        if (bUserInfo) {
          m_strOwnDisplayName = message.m_ieUserInfoV2.strDisplayName;
          m_strOwnEmail = message.m_ieUserInfoV2.strEmail;
        }
        SetHeartbeatInterval(message);
      } else {
        PostEvent(evtRegisterFail, &message);
      }
      break;
    case MT_LOGOFF_REPLY:
      StopTimer(tmrHeartbeat);
      PostEvent(evtLogoffOk);
      break;
    case MT_LOGGED_ON_ELSEWHERE:
      PostEvent(evtLoggedOnAtAnotherPlace);
      ClearConnectionTimers();
      break;
    case MT_SERVER_TEXT:
      // Handled in this switch rather than in HandleLoggedOnMessage, so a text from the server is
      // shown before logon as well.
      if (message.IsPresent(CVoipSignalingMessageV2::eGenericTextV1))
        NotifyText(eNotifyText, message.m_ieGenericTextV1.strText);
      break;
    default:
      break;
  }
  // The state is read after the switch, so a change already made by an event above counts for the
  // same message.
  if (m_eState != eStateLoggedOn) return;
  HandleLoggedOnMessage(message);
  // The request is answered after HandleLoggedOnMessage has run, so whoever waits for the answer
  // finds the contact and group stores already updated. The query number alone links the reply to
  // its request; the message type plays no part here.
  if (message.IsPresent(CVoipSignalingMessageV2::eQueryIdV1) && IsRequestPending(message.m_ieQueryIdV1.nValue))
    AnswerRequest(message.m_ieQueryIdV1.nValue, message);
}

// Accepts a reply only while connecting, so a late or repeated one cannot replace the session key
// or number of a running session. The outcome is an event: code 1 connects, code 16 tries again,
// and other codes fail.
void CKernel::HandleConnectReply(const CVoipSignalingMessageV2& message) {
  if (m_eState != eStateConnecting) return;
  if (message.IsPresent(CVoipSignalingMessageV2::eProcessVersionV1)) {
    const auto& version = message.m_ieProcessVersionV1;
    // Both sides have -1 as their fourth part, so only the first three decide: 1.0.1 qualifies and
    // 1.0.0 does not. A server that sends no version counts as older.
    m_bServerAtLeast101 = CVersionNumber(int(version.nMajor), int(version.nMinor), int(version.nThird), -1) >=
                          CVersionNumber(1, 0, 1, -1);
  } else {
    m_bServerAtLeast101 = false;
  }
  // A missing result becomes 0, which is neither 1 nor 16 and so ends in evtConnectFail.
  const uint32_t nResult = message.IsPresent(CVoipSignalingMessageV2::eResultV1) ? message.m_ieResultV1.nCode : 0;
  if (nResult == 1) {
    const auto& key = message.m_ieCryptoKeyV1;
    // The import comes before the other assignments of this branch, so a key that is refused
    // leaves the stored key, the session number and the transport's key untouched.
    if (!m_pKeys->ImportSessionKey(key.abKey, key.nLength)) {
      PostEvent(evtConnectFail);
      return;
    }
    m_nServerKeyLength = key.nLength;
    for (uint32_t i = 0; i < key.nLength; ++i) m_abServerKey[i] = key.abKey[i];
    m_nSessionId = message.m_ieHeaderV2.nSessionId;
    // Set before evtConnectOk is posted, so that what is sent because of that event is already
    // enciphered. The transport gets a plain pointer while the kernel keeps ownership, so the key
    // object must live as long as the transport uses it.
    m_pTransport->SetServerSessionKey(m_pKeys.get());
    PostEvent(evtConnectOk);
  } else if (nResult == 16) {
    // The server does not know the session yet: six retries in a row.
    if (m_nConnectRetries++ <= 5) {
      // The test above compares the counter's old value: counting from 0, the values 0 to 5 lead
      // here and 6 gives up. The state goes back to eStateNull before evtConnect, so the new
      // attempt does not begin from eStateConnecting.
      SetState(eStateNull, nullptr, 0);
      PostEvent(evtConnect);
    } else {
      PostEvent(evtConnectFail);
    }
  } else {
    PostEvent(evtConnectFail);
  }
}

// Does two separate things: it takes over a new heartbeat interval and starts a new logon when the
// server no longer has the session. One reply can cause both. An interval of zero is ignored and
// the old one stays in force.
void CKernel::HandleHeartbeatReply(const CVoipSignalingMessageV2& message) {
  const auto& interval = message.m_ieHeartbeatIntervalV1;
  if (message.IsPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1) && interval.nValue != 0 &&
      int64_t(interval.nValue) * 1000 != m_nHeartbeatIntervalMs) {
    const int64_t nValue = interval.nValue;
    int64_t nMs;
    // Converts to milliseconds by unit: 2 is milliseconds, 3 seconds, 4 minutes and 5 hours, so a
    // value of 2 with unit 4 gives 120000. With an unknown unit the value is disregarded and 15
    // seconds are used.
    switch (interval.nUnit) {
      case 2:
        nMs = nValue;
        break;
      case 3:
        nMs = nValue * 1000;
        break;
      case 4:
        nMs = nValue * 60000;
        break;
      case 5:
        nMs = nValue * 3600000;
        break;
      default:
        nMs = 15000;
    }
    // The product is computed in 64 bits and capped because the member has only 32: 1000 hours are
    // 3600000000 ms, above INT32_MAX (2147483647), and would not fit.
    m_nHeartbeatIntervalMs = int32_t(nMs > INT32_MAX ? INT32_MAX : nMs);
    StartTimer(tmrHeartbeat);
  }
  // While server calls exist the new logon is held back; nothing is remembered, and a later
  // heartbeat reply with code 16 makes the same test again.
  if (HasResult(message, 16) && GetServerCallCount() == 0) {
    // The server lost the session: log on again, quietly, as the same
    // user with the stored password.
    m_bSilentLogon = true;
    m_strPendingUserName = m_strUserName;
    // Wiped before the assignment, which by itself might only release the old buffer with the
    // password's characters still in it.
    WipeSecret(m_strPendingPassword);
    m_strPendingPassword = m_pHost->GetAccountPassword();
    PostEvent(evtLogon);
  }
}

// The caller must have checked that the checksum element is present. The result goes out through
// bChanged, so the caller decides when to notify.
void CKernel::HandlePictureChecksum(CContact& contact, const CVoipSignalingMessageV2& message, bool& bChanged) {
  const uint32_t nChecksum = message.m_ieDisplayPictureChecksumV1.nValue;
  contact.m_bPictureChecksumPresent = 1;
  // Compared before the new value is stored; the other way round, no change would ever be seen.
  bChanged = contact.m_nPictureChecksum != nChecksum;
  contact.m_nPictureChecksum = nChecksum;
}

// Handles two forms of the message. A list adds one contact for each element and ends there; a
// single user information element also takes the approval text, forwarding, group and phone
// numbers from their own elements. Each contact added gets its own notification.
void CKernel::HandleContactInfo(const CVoipSignalingMessageV2& message) {
  if (message.IsListPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
    for (const TUserInfoElement& element : message.m_lstUserInfoV2) {
      CContact* pContact = new CContact;
      ContactFromUserInfo(element, *pContact);
      // The name is copied before AddContact receives the object, so the notification does not
      // depend on what the store does with the pointer.
      const CString strName = pContact->m_strUserName;
      m_pContacts->AddContact(pContact);
      NotifyText(eNotifyContactAdded, strName);
    }
    return;
  }
  if (!message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) return;
  CContact* pContact = new CContact;
  ContactFromMessage(message, *pContact);
  if (message.IsPresent(CVoipSignalingMessageV2::eApprovalTextV1))
    pContact->SetApprovalText(message.m_ieApprovalTextV1.strText);
  // The mere presence of the element is the flag: when it is absent, forwarding is switched off
  // rather than left alone.
  pContact->SetForwardingActive(message.IsPresent(CVoipSignalingMessageV2::eForwardingActiveV1));
  if (message.IsPresent(CVoipSignalingMessageV2::eContactGroupNrV1))
    pContact->SetGroupId(message.m_ieContactGroupNrV1.nValue);
  if (message.IsPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1)) {
    TPhoneNumberSet numbers;
    for (int i = 0; i < kContactNumbers; ++i) {
      numbers.anTypes[i] = message.m_iePhoneNrInfoV1.aNumbers[i].nType;
      numbers.astrNumbers[i] = message.m_iePhoneNrInfoV1.aNumbers[i].strNumber;
    }
    pContact->SetPhoneNumberInfo(&numbers);
  }
  const CString strName = pContact->m_strUserName;
  m_pContacts->AddContact(pContact);
  NotifyText(eNotifyContactAdded, strName);
}

void CKernel::HandlePresence(const CVoipSignalingMessageV2& message) {
  if (!message.IsPresent(CVoipSignalingMessageV2::eUsernameV1) ||
      !message.IsPresent(CVoipSignalingMessageV2::eUserstatusV2))
    return;
  CContact* pContact = m_pContacts->FindContactPtr(UserNameOf(message), eContactUser);
  // A status for a contact that is not in the store is dropped; no contact is created for it.
  if (pContact == nullptr) return;
  auto* pChange = new TPresenceChange;
  pChange->strUserName = pContact->m_strUserName;
  pChange->nKind = eContactUser;
  // The old status must be saved before m_eStatus is overwritten below, because the notification
  // carries both values.
  pChange->nOldStatus = pContact->m_eStatus;
  pChange->nNewStatus = int32_t(message.m_ieUserstatusV2.nStatus);
  pChange->bFlag = message.m_ieUserstatusV2.bSilent;
  pContact->m_eStatus = EUserStatus(pChange->nNewStatus);
  pContact->SetForwardingActive(message.IsPresent(CVoipSignalingMessageV2::eForwardingActiveV1));
  bool bPictureChanged = false;
  if (message.IsPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1))
    HandlePictureChecksum(*pContact, message, bPictureChanged);
  if (bPictureChanged) NotifyText(eNotifyPictureChanged, pContact->m_strUserName);
  NotifyObject(eNotifyPresence, pChange);
}

// 111 (a push) and 112 (the reply to a modification, bReply).
void CKernel::HandleContactChange(const CVoipSignalingMessageV2& message, bool bReply) {
  // Without user information there is nothing to store, and the return comes before the change
  // record is allocated.
  if (!message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) return;
  auto* pChange = new TContactChange;
  pChange->strNewUserName = message.m_ieUserInfoV2.strUserName;
  // The user information holds the name after the change and the separate user name element the
  // one before. The old name is the key under which the store is asked to update the contact.
  pChange->strOldUserName = UserNameOf(message);
  // The contact lies inside the change record, so what is filled in here serves both the store and
  // the notification.
  CContact& contact = pChange->contact;
  ContactFromMessage(message, contact);
  // Only a push sets the flag from the element's presence; for a reply, its absence is not taken
  // to mean that forwarding is off.
  if (!bReply) contact.SetForwardingActive(message.IsPresent(CVoipSignalingMessageV2::eForwardingActiveV1));
  if (message.IsPresent(CVoipSignalingMessageV2::eContactGroupNrV1))
    contact.SetGroupId(message.m_ieContactGroupNrV1.nValue);
  if (bReply && message.IsPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1)) {
    TPhoneNumberSet numbers;
    for (int i = 0; i < kContactNumbers; ++i) {
      numbers.anTypes[i] = message.m_iePhoneNrInfoV1.aNumbers[i].nType;
      numbers.astrNumbers[i] = message.m_iePhoneNrInfoV1.aNumbers[i].strNumber;
    }
    contact.SetPhoneNumberInfo(&numbers);
  }
  CString strOldName = pChange->strOldUserName;
  int32_t nKind = int32_t(message.m_ieUserInfoV2.nKind);
  // The store is updated before the notification goes out, so a window that looks the contact up
  // in response finds the new data.
  m_pContacts->UpdateContact(strOldName, nKind, contact);
  NotifyObject(eNotifyContactChanged, pChange);
}

void CKernel::NotifyErrorText(uint32_t nStringId, const CVoipSignalingMessageV2& message) {
  (void)message;
  const CString strText = KernelString(nStringId);
  if (!strText.IsEmpty()) NotifyText(eNotifyText, strText);
}

// Runs only in the logged-on state and after the session check of HandleServerMessage. Most
// changes follow one pattern: alter the store, then notify, so that listeners read the new state.
// Some failures become a text for the user, and several types are simply handed on as a whole
// message.
void CKernel::HandleLoggedOnMessage(const CVoipSignalingMessageV2& message) {
  const int32_t nType = message.m_ieHeaderV2.nMessageType;
  const bool bSuccess = HasResult(message, 1);
  const bool bResult = message.IsPresent(CVoipSignalingMessageV2::eResultV1);
  auto notifyIfAny = [this](const CString& strText) {
    if (!strText.IsEmpty()) NotifyText(eNotifyText, strText);
  };
  auto groupOf = [&message] {
    CContactGroup group;
    GroupFromElement(message.m_ieContactGroupV1, group);
    return group;
  };
  switch (nType) {
    case MT_STATISTICS:
      NotifyMessage(eNotifyStatistics, &message);
      break;
    case MT_SMS_REPLY:
      NotifyMessage(eNotifySmsReply, &message);
      break;
    case MT_DISPLAY_PICTURE:
      if (message.IsPresent(CVoipSignalingMessageV2::eUsernameV1) &&
          message.IsPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1)) {
        if (CContact* pContact = m_pContacts->FindContactPtr(UserNameOf(message), eContactUser)) {
          bool bChanged = false;
          HandlePictureChecksum(*pContact, message, bChanged);
          // A push that repeats the known checksum stays silent, so listeners need not fetch the
          // same picture again.
          if (bChanged) NotifyText(eNotifyPictureChanged, pContact->m_strUserName);
        }
      }
      break;
    case MT_HEARTBEAT_REPLY:
      HandleHeartbeatReply(message);
      break;
    case MT_ADD_CONTACT_REPLY:
      if (bSuccess) {
        CContact* pContact = new CContact;
        if (message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
          ContactFromMessage(message, *pContact);
        } else {
          // Only a user's name came back: the contact is that user.
          pContact->m_eKind = eContactUser;
          pContact->m_strUserName = UserNameOf(message);
        }
        if (message.IsPresent(CVoipSignalingMessageV2::eContactGroupNrV1))
          pContact->SetGroupId(message.m_ieContactGroupNrV1.nValue);
        const CString strName = pContact->m_strUserName;
        m_pContacts->AddContact(pContact);
        NotifyText(eNotifyContactAdded, strName);
      }
      break;
    case MT_REMOVE_CONTACT_REPLY:
      if (bSuccess) {
        // This object is built from the reply, not taken from the store. It supplies the name and
        // kind for the removal and then goes with the notification, which therefore does not rely
        // on the removed entry.
        auto* pContact = new CContact;
        ContactFromMessage(message, *pContact);
        int32_t nKind = pContact->m_eKind;
        m_pContacts->RemoveContact(pContact->m_strUserName, nKind);
        NotifyObject(eNotifyContactRemoved, pContact);
      }
      break;
    case MT_CONTACT_INFO:
      HandleContactInfo(message);
      break;
    case MT_SET_PROFILE_REPLY:
      if (bSuccess) {
        if (message.IsPresent(CVoipSignalingMessageV2::eEmailAddressV1)) m_strOwnEmail = message.m_ieEmailAddressV1.strText;
        if (message.IsPresent(CVoipSignalingMessageV2::eDisplayNameV1))
          m_strOwnDisplayName = message.m_ieDisplayNameV1.strText;
        // Comes last on purpose: when the reply has both the single elements and full user
        // information, the latter wins.
        if (message.IsPresent(CVoipSignalingMessageV2::eUserInfoV2)) {
          m_strOwnEmail = message.m_ieUserInfoV2.strEmail;
          m_strOwnDisplayName = message.m_ieUserInfoV2.strDisplayName;
        }
        NotifyMessage(eNotifyOwnProfile, &message);
      }
      break;
    case MT_CONTACT_STATUS:
      HandlePresence(message);
      break;
    case MT_CONTACT_MODIFIED:
      HandleContactChange(message, false);
      break;
    case MT_MODIFY_CONTACT_REPLY:
      if (bSuccess)
        HandleContactChange(message, true);
      else
        notifyIfAny(ContactFailureText(nType, message));
      break;
    case MT_CHANGE_PASSWORD_REPLY:
      StopTimer(tmrPasswordChange);
      // The pending flag tells the two cases apart: with a change of our own under way the reply
      // answers it, and without one it means the password was changed elsewhere and leads to a
      // logoff.
      if (m_account.bPasswordChangePending) {
        m_account.Answer(*m_pWindows, message);
      } else {
        TCodeText reason;
        reason.nCode = eLogoffPasswordChanged;
        reason.strText = "The password was changed from another location";
        Logoff(reason);
      }
      break;
    case MT_BALANCE:
      NotifyMessage(eNotifyBalance, &message);
      break;
    case MT_SET_STATUS_REPLY:
      if (bSuccess) NotifyValue(eNotifyOwnStatus, intptr_t(message.m_ieUserstatusV2.nStatus));
      break;
    case MT_SUBMIT_EMAIL_REPLY:
      StopTimer(tmrEmailChange);
      // A reply that arrives when no e-mail change is pending is dropped, though its timer is
      // stopped either way.
      if (m_account.bEmailChangePending) m_account.Answer(*m_pWindows, message);
      break;
    case MT_MAIL_REQUEST_REPLY:
      if (m_account.bMailRequestPending) m_account.Answer(*m_pWindows, message);
      break;
    case MT_ADD_GROUP_REPLY:
      if (bSuccess) {
        const CContactGroup group = groupOf();
        // The store receives its own heap copy, and the notification below uses the local one, so
        // it does not touch the stored object.
        m_pGroups->AddGroup(new CContactGroup(group));
        NotifyCell(eNotifyGroupAdded, group.m_nId);
      }
      break;
    case MT_MODIFY_GROUP_REPLY:
      if (bSuccess) {
        const CContactGroup group = groupOf();
        m_pGroups->UpdateGroup(group.m_nId, group);
        // A fresh copy goes to the notification, so its lifetime is separate from that of the
        // group in the store.
        NotifyObject(eNotifyGroupChanged, new CContactGroup(group));
      } else {
        notifyIfAny(GroupFailureText(message));
      }
      break;
    case MT_REMOVE_GROUP_REPLY:
      if (bSuccess) {
        const CContactGroup group = groupOf();
        m_pGroups->RemoveGroup(group.m_nId);
        NotifyObject(eNotifyGroupRemoved, new CContactGroup(group));
      } else if (HasResult(message, 38)) {
        // Only code 38 produces a text when a removal fails; other codes pass without a
        // notification.
        NotifyErrorText(Zel::Kernel::eStrGroupNotEmpty, message);
      }
      break;
    case MT_GROUP_LIST: {
      std::vector<TValues::IEContactGroupV1> groups;
      // The server may send a list or a single group. Both are brought into one vector, so the
      // loop below serves either form and does nothing when neither is present.
      if (message.IsListPresent(CVoipSignalingMessageV2::eContactGroupV1))
        groups = message.m_lstContactGroupV1;
      else if (message.IsPresent(CVoipSignalingMessageV2::eContactGroupV1))
        groups.push_back(message.m_ieContactGroupV1);
      for (const auto& element : groups) {
        auto* pGroup = new CContactGroup;
        GroupFromElement(element, *pGroup);
        // The number is saved first because the pointer is not used again once AddGroup has it.
        const int32_t nId = pGroup->m_nId;
        m_pGroups->AddGroup(pGroup);
        NotifyCell(eNotifyGroupAdded, nId);
      }
      break;
    }
    case MT_RENAME_CONTACT_REPLY:
      if (bSuccess) {
        // All three elements are required because the user name and the contact type find the
        // contact and the display name is the new value. If one is missing, neither the store nor
        // a listener sees anything.
        if (message.IsPresent(CVoipSignalingMessageV2::eUsernameV1) &&
            message.IsPresent(CVoipSignalingMessageV2::eDisplayNameV1) &&
            message.IsPresent(CVoipSignalingMessageV2::eContactTypeV1)) {
          if (CContact* pContact =
                  m_pContacts->FindContactPtr(UserNameOf(message), int32_t(message.m_ieContactTypeV1.nValue))) {
            pContact->m_strDisplayName = message.m_ieDisplayNameV1.strText;
            NotifyMessage(eNotifyContactRenamed, &message);
          }
        }
      } else if (bResult) {
        // ContactFailureText reads the result element, so a reply without one shows no text.
        notifyIfAny(ContactFailureText(nType, message));
      }
      break;
    case MT_MOVE_CONTACT_REPLY:
      if (bSuccess) {
        // Without a type element the lookup is made with eContactNone instead of a value from an
        // element that was not sent.
        const int32_t nKind = message.IsPresent(CVoipSignalingMessageV2::eContactTypeV1)
                                  ? int32_t(message.m_ieContactTypeV1.nValue)
                                  : int32_t(eContactNone);
        if (CContact* pContact = m_pContacts->FindContactPtr(UserNameOf(message), nKind)) {
          pContact->SetGroupId(message.m_ieContactGroupNrV1.nValue);
          NotifyMessage(eNotifyContactMoved, &message);
        }
      } else {
        notifyIfAny(ContactFailureText(nType, message));
      }
      break;
    case MT_CALL_SETUP:
      NotifyMessage(eNotifyIncomingRequest, &message);
      break;
    case MT_QUEUED_MESSAGE:
      NotifyMessage(eNotifyQueuedMessage, &message);
      break;
    case MT_BONUS_REPLY:
      NotifyMessage(eNotifyBonus, &message);
      break;
    // Types not listed here change nothing, but the caller still answers a pending request if the
    // message carries its query number.
    default:
      break;
  }
}
