// The windows' requests to the server: contacts, groups, presence,
// profile, password, searches, charge information, statistics and queued
// messages, and the small state queries. Unless said otherwise an
// operation acts only while logged on and returns false when it did
// nothing.
#include "kernel/contact_message.h"
#include "kernel/kernel.h"

namespace {

using TValues = Zel::Ng::Signalling::TSignalingValues;

void SetUserName(CVoipSignalingMessageV2& message, const CString& strUserName) {
  message.m_ieUsernameV1.strText = strUserName;
  message.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
}

void SetGroupElement(CVoipSignalingMessageV2& message, const CContactGroup& group) {
  GroupToElement(group, message.m_ieContactGroupV1);
  message.SetPresent(CVoipSignalingMessageV2::eContactGroupV1);
}

void SetGroupNumber(CVoipSignalingMessageV2& message, uint64_t nGroupId) {
  message.m_ieContactGroupNrV1.nValue = nGroupId;
  message.SetPresent(CVoipSignalingMessageV2::eContactGroupNrV1);
}

}  // namespace

bool CKernel::AddContact(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, const CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn || !RegisterRequest(hWindow, nMessage, 30000, 1, nRequestId)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_ADD_CONTACT;
  if (contact.m_eKind == eContactUser) {
    SetUserName(message, contact.m_strUserName);
    if (!contact.m_strApprovalText.IsEmpty()) {
      message.m_ieApprovalTextV1.strText = contact.m_strApprovalText;
      message.SetPresent(CVoipSignalingMessageV2::eApprovalTextV1);
    }
  } else {
    ContactToUserInfo(contact, message.m_ieUserInfoV2);
    message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  }
  SetGroupNumber(message, contact.m_nGroupId);
  message.m_ieQueryIdV1.nValue = nRequestId;
  message.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
  SendOwn(message);
  return true;
}

bool CKernel::SendContactUpdate(const CString& strUserName, int32_t nKind) {
  CSingleLock lock(m_pLock, TRUE);
  CContact stored;
  if (m_eState != eStateLoggedOn || !m_pContacts->GetContact(strUserName, nKind, stored)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_REMOVE_CONTACT;
  SetUserName(message, strUserName);
  ContactToUserInfo(stored, message.m_ieUserInfoV2);
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  m_account.bContactListChanged = true;
  return SendOwn(message);
}

bool CKernel::SendContactRemoved(const CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  int32_t nKind = contact.m_eKind;
  m_pContacts->SetStatus(contact.m_strUserName, nKind, eStatusOffline);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_APPROVE_CONTACT;
  SetUserName(message, contact.m_strUserName);
  return SendOwn(message);
}

bool CKernel::ModifyContact(const CString& strOldUserName, CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_MODIFY_CONTACT;
  SetUserName(message, strOldUserName);
  ContactToMessage(contact, message);
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  SetGroupNumber(message, contact.m_nGroupId);
  for (int i = 0; i < kContactNumbers; ++i) {
    message.m_iePhoneNrInfoV1.aNumbers[i].nType = contact.m_anSecondNumberTypes[i];
    message.m_iePhoneNrInfoV1.aNumbers[i].strNumber = contact.m_astrSecondNumbers[i];
  }
  message.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
  return SendOwn(message);
}

bool CKernel::MoveContactToGroup(const CContact& contact) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_MOVE_CONTACT;
  SetUserName(message, contact.m_strUserName);
  message.m_ieContactTypeV1.nValue = contact.m_eKind == eContactUser ? 1 : 2;
  message.SetPresent(CVoipSignalingMessageV2::eContactTypeV1);
  SetGroupNumber(message, contact.m_nGroupId);
  return SendOwn(message);
}

void CKernel::RenameContact(const CString& strUserName, const CString& strDisplayName, int32_t nKind) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_RENAME_CONTACT;
  SetUserName(message, strUserName);
  message.m_ieDisplayNameV1.strText = strDisplayName;
  message.SetPresent(CVoipSignalingMessageV2::eDisplayNameV1);
  message.m_ieContactTypeV1.nValue = uint32_t(nKind);
  message.SetPresent(CVoipSignalingMessageV2::eContactTypeV1);
  SendOwn(message);
}

bool CKernel::AddGroup(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, const CContactGroup& group) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn || !RegisterRequest(hWindow, nMessage, 30000, 1, nRequestId)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_ADD_GROUP;
  SetGroupElement(message, group);
  message.m_ieQueryIdV1.nValue = nRequestId;
  message.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
  SendOwn(message);
  return true;
}

bool CKernel::RemoveGroup(const CContactGroup& group) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_REMOVE_GROUP;
  SetGroupElement(message, group);
  return SendOwn(message);
}

bool CKernel::SendGroupUpdate(int32_t nGroupId) {
  CSingleLock lock(m_pLock, TRUE);
  CContactGroup group;
  if (m_eState != eStateLoggedOn || !m_pGroups->GetGroup(nGroupId, group)) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_MODIFY_GROUP;
  SetGroupElement(message, group);
  m_account.bGroupListChanged = true;
  return SendOwn(message);
}

bool CKernel::SetUserStatus(int32_t nStatus) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_SET_STATUS;
  message.m_ieUserstatusV2.nStatus = uint32_t(nStatus);
  message.m_ieUserstatusV2.bSilent = false;
  message.SetPresent(CVoipSignalingMessageV2::eUserstatusV2);
  return SendOwn(message);
}

bool CKernel::SendUserInfo(CContact& profile) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  profile.m_abForwardFlags[0] = 1;
  CVoipSignalingMessageV2 message;
  FillUserInfoMessage(profile, message);
  return SendOwn(message);
}

void CKernel::SendDisplayPictureChanged(uint32_t nChecksum) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_DISPLAY_PICTURE;
  message.m_ieDisplayPictureChecksumV1.nValue = nChecksum;
  message.SetPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1);
  SendOwn(message);
}

bool CKernel::ChangePassword(TWindowHandle hWindow, uint32_t nMessage, CString& strNewPassword,
                             CString& strOldPassword) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn) return false;
  m_account.Await(m_account.bPasswordChangePending, hWindow, nMessage);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CHANGE_PASSWORD;
  message.m_iePasswordV1.strText = strNewPassword;
  message.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  message.m_ieOldPasswordV1.strText = strOldPassword;
  message.SetPresent(CVoipSignalingMessageV2::eOldPasswordV1);
  FillMachineFields(message, nullptr);
  SendOwn(message);
  WipeSecret(message.m_iePasswordV1.strText);
  WipeSecret(message.m_ieOldPasswordV1.strText);
  WipeSecret(strNewPassword);
  WipeSecret(strOldPassword);
  StartTimer(tmrPasswordChange);
  return true;
}

void CKernel::SendWindowMessage(CString& strGuid, const CString& strUserName, uint32_t nWindow, uint32_t nMessage) {
  strGuid.Empty();
  CString strTag;
  if (!m_pHost->CreateGuidString(strTag)) return;
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_USER_LOOKUP;
  SetUserName(message, strUserName);
  message.m_ieWindowMsgV1.nWindow = nWindow;
  message.m_ieWindowMsgV1.nMessage = nMessage;
  message.m_ieWindowMsgV1.strTag = strTag;
  message.SetPresent(CVoipSignalingMessageV2::eWindowMsgV1);
  // Only the answer to this element will be handed to the window.
  m_windowMessages.Remember(nWindow, nMessage, strTag, NowMs(), m_services.timings.nWindowMessageLifetimeMs);
  SendOwn(message);
  strGuid = strTag;
}

bool CKernel::SearchUsersV2(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                            const TValues::IESearchInfoV2& search) {
  CVoipSignalingMessageV2 message;
  message.m_ieSearchInfoV2 = search;
  message.SetPresent(CVoipSignalingMessageV2::eSearchInfoV2);
  return SendSearch(hWindow, nMessage, nRequestId, message);
}

bool CKernel::SearchUsersV3(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                            const TValues::IESearchInfoV3& search) {
  CVoipSignalingMessageV2 message;
  message.m_ieSearchInfoV3 = search;
  message.SetPresent(CVoipSignalingMessageV2::eSearchInfoV3);
  return SendSearch(hWindow, nMessage, nRequestId, message);
}

// A search is only made logged on; its answer may take half a minute.
bool CKernel::SendSearch(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId,
                         CVoipSignalingMessageV2& message) {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState != eStateLoggedOn || !RegisterRequest(hWindow, nMessage, 30000, -1, nRequestId)) return false;
  message.m_ieHeaderV2.nMessageType = MT_SEARCH_USERS;
  message.m_ieQueryIdV1.nValue = nRequestId;
  message.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
  SendOwn(message);
  return true;
}

bool CKernel::RequestChargeInfo(TWindowHandle hWindow, uint32_t nMessage, uint32_t& nRequestId, uint32_t nChargeType,
                                uint32_t nSourceValue, const CString& strSourceText, const CString& strDestination,
                                bool bDestinationIsContact) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CHARGE_INFO;
  AddProcessVersion(message);
  AddMacAddress(message);
  message.m_ieSessionTypeV1.nValue = nChargeType;
  message.SetPresent(CVoipSignalingMessageV2::eSessionTypeV1);
  message.m_ieSourceV3 = {1, false, strSourceText, false, nSourceValue};
  message.SetPresent(CVoipSignalingMessageV2::eSourceV3);
  message.m_ieDestinationV1 = {2, strDestination};
  message.SetPresent(CVoipSignalingMessageV2::eDestinationV1);
  message.SetPresent(CVoipSignalingMessageV2::eDestinationIsContactV1, bDestinationIsContact);
  if (nChargeType == 4) {
    message.m_ieClickToCallTypeV1.nValue = 2;
    message.SetPresent(CVoipSignalingMessageV2::eClickToCallTypeV1);
  }
  return SendRequest(hWindow, nMessage, nRequestId, message, 5000, 1);
}

void CKernel::SendUsageStatistics() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_STATISTICS;
  auto& stats = message.m_ieClientStatsV2;
  tm local = {};
  if (m_services.files.pClock->ToLocalTime(m_services.files.pClock->NowSeconds(), local)) {
    stats.date = {uint16_t(local.tm_year + 1900), uint16_t(local.tm_mon + 1), uint16_t(local.tm_mday)};
    stats.time = {uint16_t(local.tm_hour), uint16_t(local.tm_min), uint16_t(local.tm_sec)};
  }
  uint32_t anCounters[12] = {};
  m_pHost->GetUsageCounters(anCounters);
  // Starts to StartP2P, then ConnPSTN and ConnP2P: the click-to-call counters stay home.
  static const int kSent[10] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10};
  for (int i = 0; i < 10; ++i) stats.anCounters[i] = anCounters[kSent[i]];
  message.SetPresent(CVoipSignalingMessageV2::eClientStatsV2);
  AddProcessVersion(message);
  message.m_ieWxxInfoV1.nValue2 = uint16_t(m_pHost->GetIdentity().nWxxInfo);
  message.SetPresent(CVoipSignalingMessageV2::eWxxInfoV1);
  SendOwn(message);
}

void CKernel::SendBandwidthStats(const TValues::IEBandwidthStatsV1& stats) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_STATISTICS;
  message.m_ieBandwidthStatsV1 = stats;
  message.SetPresent(CVoipSignalingMessageV2::eBandwidthStatsV1);
  SendOwn(message);
}

void CKernel::SendAutoModifyContactStats(uint32_t nValue1, uint32_t nValue2) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_STATISTICS;
  auto& stats = message.m_ieAutoModifyContactStatsV1;
  stats.nKind = nValue1;
  // The second value's low four bits are the element's four flags.
  for (int i = 0; i < 4; ++i) stats.abChanged[i] = (nValue2 >> i) & 1;
  message.SetPresent(CVoipSignalingMessageV2::eAutoModifyContactStatsV1);
  message.m_ieWxxInfoV1.nValue2 = uint16_t(m_pHost->GetIdentity().nWxxInfo);
  message.SetPresent(CVoipSignalingMessageV2::eWxxInfoV1);
  SendOwn(message);
}

void CKernel::AcknowledgeQueuedMessage(uint32_t nMessageId) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_QUEUED_MESSAGE_ACK;
  message.m_ieQueuedMessageV2.nMessageId = nMessageId;
  message.SetPresent(CVoipSignalingMessageV2::eQueuedMessageV2);
  message.m_ieResultV1.nCode = 1;
  message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  SendOwn(message);
}

// The values: the kind, then the year, month and day of the message.
void CKernel::SendQueuedMessage(const CString& strText, uint32_t nValue1, uint32_t nValue2, uint32_t nValue3,
                                uint32_t nValue4) {
  if (strText.IsEmpty()) return;
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_QUEUED_MESSAGE;
  auto& queued = message.m_ieQueuedMessageV2;
  queued.strSender = "Phonaro";
  queued.nMessageId = 0;
  queued.time.date = {uint16_t(nValue2), uint16_t(nValue3), uint16_t(nValue4)};
  queued.nKind = nValue1;
  queued.strText = strText;
  message.SetPresent(CVoipSignalingMessageV2::eQueuedMessageV2);
  message.m_ieBinaryDataV1.abData.assign(strText.GetString(), strText.GetString() + strText.GetLength());
  message.SetPresent(CVoipSignalingMessageV2::eBinaryDataV1);
  SendOwn(message);
}

void CKernel::SendKeepAlive() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_KEEPALIVE;
  SendOwn(message);
}

void CKernel::SendMessage803() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_BONUS_QUERY;
  SendOwn(message);
}

bool CKernel::IsDisconnected() {
  CSingleLock lock(m_pLock, TRUE);
  return m_eState == eStateNull;
}

bool CKernel::IsConnecting() {
  CSingleLock lock(m_pLock, TRUE);
  return m_eState == eStateConnecting || m_eState == eStateLoggingOn ||
         (m_eState == eStateNull && m_timers.IsTimerSet(tmrReconnect, 0, 0, 0));
}

void CKernel::ScheduleReconnect() {
  CSingleLock lock(m_pLock, TRUE);
  if (m_eState == eStateNull) StartTimer(tmrReconnect);
}
