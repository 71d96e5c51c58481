// The messages of the session itself: connect, heartbeat, logon,
// registration, log-off, the missing-element error and the own profile.
#include "kernel/contact_message.h"
#include "kernel/display_picture.h"
#include "kernel/kernel.h"
#include "kernel/user_file_names.h"

namespace {

// AddPublicKey puts four more characters around the key, so a text of 507 grows to 511.
constexpr int kPublicKeyHexLimit = 507;

using TValues = Zel::Ng::Signalling::TSignalingValues;

// Compares without regard to case. Any other text, an empty or misspelt one included, means
// online.
EUserStatus StatusFromSwitch(const CString& strValue) {
  if (strValue.CompareNoCase("away") == 0) return eStatusAway;
  if (strValue.CompareNoCase("notavailable") == 0) return eStatusNA;
  if (strValue.CompareNoCase("busy") == 0) return eStatusBusy;
  if (strValue.CompareNoCase("appearoffline") == 0) return eStatusAppearOffline;
  return eStatusOnline;
}

}  // namespace

// Sends with the route left to the transport. The senders below ignore the result, so a message
// that could not go out is not noticed here.
bool CKernel::SendOwn(CVoipSignalingMessageV2& message) {
  int32_t nRoute = IKernelTransport::eRouteAuto;
  return SendSignalingMessage(message, nRoute, nullptr, -1);
}

void CKernel::SendConnect() {
  CSingleLock lock(m_pLock, TRUE);
  // Pending credentials become the current ones only when a connect goes out. The pending name is
  // emptied afterwards, so a later connect without new credentials keeps the user it has.
  if (!m_strPendingUserName.IsEmpty()) {
    m_strUserName = m_strPendingUserName;
    WipeSecret(m_strPassword);
    m_strPassword = m_strPendingPassword;
    m_strPendingUserName.Empty();
    WipeSecret(m_strPendingPassword);
  }
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_CONNECT;
  // Each connect starts the sequence numbers over.
  m_nSequence = 0;
  message.m_ieTickCountV1.nValue = Now();
  message.SetPresent(CVoipSignalingMessageV2::eTickCountV1);
  auto& key = message.m_ieCryptoKeyV1;
  uint32_t nLength = 0;
  if (!m_pKeys->GetPublicKeyBlob(key.abKey, sizeof key.abKey, nLength)) {
    Log("Unable to get a public key???? (%u)", unsigned(m_pKeys->GetLastError()));
    // Without a key no connect can succeed: fail it, so that the machine
    // reconnects, rather than wait in CONNECTING.
    PostEvent(evtConnectFail);
    // The event has been handled by the time PostEvent returns: called from CONNECTING, the
    // machine has already asked for a reconnect and gone to NULL. Nothing more may be sent for
    // this attempt.
    return;
  }
  key.nLength = nLength;
  message.SetPresent(CVoipSignalingMessageV2::eCryptoKeyV1);
  SendOwn(message);
}

// An interval of -1 leaves the element out; any other value is sent in whole seconds, rounded
// down. 45500 goes out as 45 with unit 3, and anything from 0 to 999 as 0.
void CKernel::SendHeartbeat(int32_t nIntervalMs) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_HEARTBEAT;
  if (nIntervalMs != -1) {
    message.m_ieHeartbeatIntervalV1.nUnit = 3;
    message.m_ieHeartbeatIntervalV1.nValue = uint32_t(nIntervalMs) / 1000;
    message.SetPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1);
  }
  SendOwn(message);
}

// Unlike SendHeartbeat this keeps the full millisecond value, marked with unit 2, and has no value
// that means none: -1 would go out as a huge unsigned number.
void CKernel::SendHeartbeatInterval(int32_t nIntervalMs) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_STATISTICS;
  message.m_ieHeartbeatIntervalV1.nUnit = 2;
  message.m_ieHeartbeatIntervalV1.nValue = uint32_t(nIntervalMs);
  message.SetPresent(CVoipSignalingMessageV2::eHeartbeatIntervalV1);
  SendOwn(message);
}

void CKernel::SendMissingIeError() {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_ERROR;
  message.m_ieResultV1.nCode = 30;
  message.m_ieResultV1.nDetail = 0;
  message.m_ieResultV1.strText = "Missing mandatory IE in received message";
  message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  SendOwn(message);
}

// The client's identity beside a logon, registration, password or e-mail
// change: the physical address, the public key and the first adapter
// address, each when available.
bool CKernel::AddProcessVersion(CVoipSignalingMessageV2& message) {
  // Leaves the message untouched when the version is unknown; FillMachineFields turns that into an
  // error report.
  const TKernelIdentity& identity = m_pHost->GetIdentity();
  if (!identity.bVersionKnown) return false;
  message.m_ieProcessVersionV1 = {1, uint32_t(identity.nMajor), uint32_t(identity.nMinor), uint32_t(identity.nBuild)};
  message.SetPresent(CVoipSignalingMessageV2::eProcessVersionV1);
  return true;
}

void CKernel::AddMacAddress(CVoipSignalingMessageV2& message) {
  // The element is marked present only when the host delivered an address, so a failed query
  // leaves it out instead of announcing an unset one.
  if (m_pHost->GetMacAddress(message.m_ieMacAddressV1.abAddress))
    message.SetPresent(CVoipSignalingMessageV2::eMacAddressV1);
}

void CKernel::AddPublicKey(CVoipSignalingMessageV2& message) {
  CString strKey;
  // A key that cannot be had is no error: the message then goes without it.
  if (!m_pKeys->GetPublicKeyHex(strKey, kPublicKeyHexLimit)) return;
  message.m_ieUniqueIdV1.strText = "PK:" + strKey + ";";
  message.SetPresent(CVoipSignalingMessageV2::eUniqueIdV1);
}

// Adds what can be had and fails only for a missing product version. A null title means that the
// caller wants no version, and none is looked for. SendLogon and SendRegister ignore the result
// and send the message even when this returns false.
bool CKernel::FillMachineFields(CVoipSignalingMessageV2& message, const char* pszReportTitle) {
  AddMacAddress(message);
  AddPublicKey(message);
  uint32_t nAddress = 0;
  if (m_pHost->GetAdapterIpAddress(nAddress)) {
    message.m_iePrivateAddressV1.dwAddress = nAddress;
    message.m_iePrivateAddressV1.nPort = 0;
    message.SetPresent(CVoipSignalingMessageV2::ePrivateAddressV1);
  }
  // The order matters: with a null title AddProcessVersion is not called at all, so the version
  // element stays absent.
  if (pszReportTitle == nullptr || AddProcessVersion(message)) return true;
  const TKernelIdentity& identity = m_pHost->GetIdentity();
  Log("Unable to retrieve product version");
  CString strText;
  strText.Format("Product info could not be retrieved from the resource.\r\n[%s [%d]",
                 identity.strVersionError.GetString(), int(identity.nVersionError));
  m_pHost->SendErrorReport(pszReportTitle, strText);
  return false;
}

// Fills in the codec list, whose order depends on the connection speed: 4, 10, 3, 9 for speed 1
// and 4, 9, 10, 3 for the others. SendLogon and SendRegister call this with the lock already held,
// so the lock must allow the same thread to enter again.
void CKernel::GetLogonMediaInfo(TValues::IELogonMediaInfoV1& info) {
  CSingleLock lock(m_pLock, TRUE);
  static const uint32_t kFast[4] = {4, 10, 3, 9};
  static const uint32_t kOther[4] = {4, 9, 10, 3};
  const uint32_t* pnCodecs = m_nConnectionSpeed == 1 ? kFast : kOther;
  info.nCodecCount = 4;
  for (int i = 0; i < 4; ++i) info.anCodecs[i] = pnCodecs[i];
  info.anCodecs[4] = 1;
  info.bShortForm = 1;
  info.bCodecForm = 1;
  info.bRtp = 1;
  info.bGatewayRtp = 0;
}

// Builds the path without checking that the picture exists. Both names become parts of a path and
// so pass through SafeFileNamePart first; if either comes out empty there is no path.
bool CKernel::GetOwnDisplayPicturePath(const CString& strPictureName, CString& strPath) {
  const CString strPicture = Zel::Kernel::SafeFileNamePart(strPictureName);
  CString strUser;
  {
    // The lock covers only the copy of the user name, so this method does not itself hold it
    // across the file services. SendLogon, however, calls in with the lock already taken.
    CSingleLock lock(m_pLock, TRUE);
    strUser = Zel::Kernel::SafeFileNamePart(m_strUserName);
  }
  const Zel::Calls::TUserFileServices& files = m_services.files;
  CString strFolder;
  // fnDataFolder may be unset, so it is tested before it is called.
  if (strPicture.IsEmpty() || strUser.IsEmpty() || !files.fnDataFolder || !files.fnDataFolder(strFolder)) return false;
  // The user's own folder holds the folder of pictures, where the picture
  // dialog stores the chosen one.
  strFolder = Zel::Calls::JoinPath(Zel::Calls::JoinPath(strFolder, strUser), "My Display Pictures");
  // User "anna" with picture "cat" gets anna, My Display Pictures and cat.png below the data
  // folder.
  strPath = Zel::Calls::JoinPath(strFolder, strPicture + ".png");
  return true;
}

bool CKernel::GetContactPicturePath(const CString& strUserName, CString& strPath) {
  strPath = Zel::Kernel::GetDisplayPicturePath(strUserName, m_services.files);
  return !strPath.IsEmpty();
}

bool CKernel::GetOwnDisplayPictureSum(uint32_t& nSum) {
  CString strPath;
  // The path must come first: the sum is only tried when strPath has been filled in.
  return GetOwnDisplayPicturePath(m_pSettings->GetMyDisplayPicture(), strPath) && Zel::Kernel::GetFileByteSum(*m_services.files.pFiles, strPath, nSum);
}

// Uses up the password: the message's copy and the kernel's own are both wiped after sending. A
// later logon needs m_strPassword set again first, which SendConnect does from the pending
// credentials.
void CKernel::SendLogon(bool bSilent) {
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_LOGON;
  message.m_iePasswordV1.strText = m_strPassword;
  message.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  CString strStatus;
  // The status switch overrides the default of online, for every logon while the switch is given.
  message.m_ieUserstatusV2.nStatus =
      uint32_t(m_pHost->GetSwitch("status", &strStatus) ? StatusFromSwitch(strStatus) : eStatusOnline);
  // Either source is enough: the caller's wish for this one logon or the command-line switch.
  message.m_ieUserstatusV2.bSilent = bSilent || m_pHost->GetSwitch("logonsilent", nullptr);
  message.SetPresent(CVoipSignalingMessageV2::eUserstatusV2);
  const TKernelIdentity& identity = m_pHost->GetIdentity();
  message.m_ieProductInfoV1.nProduct = uint16_t(identity.nProductInfo1);
  message.m_ieProductInfoV1.nProduct2 = uint16_t(identity.nProductInfo2);
  message.SetPresent(CVoipSignalingMessageV2::eProductInfoV1);
  message.m_ieWxxInfoV1.nValue1 = 0;
  message.m_ieWxxInfoV1.nValue2 = uint16_t(identity.nWxxInfo);
  message.SetPresent(CVoipSignalingMessageV2::eWxxInfoV1);
  GetLogonMediaInfo(message.m_ieLogonMediaInfoV1);
  message.SetPresent(CVoipSignalingMessageV2::eLogonMediaInfoV1);
  // The result is dropped on purpose of the flow: a logon without a product version still goes
  // out, and the host has been sent the report.
  FillMachineFields(message, "Unable to retrieve product version (logon)");
  uint32_t nPictureSum = 0;
  // Without a picture, or when its file cannot be summed, the checksum is left out rather than
  // sent as 0.
  if (GetOwnDisplayPictureSum(nPictureSum)) {
    message.m_ieDisplayPictureChecksumV1.nValue = nPictureSum;
    message.SetPresent(CVoipSignalingMessageV2::eDisplayPictureChecksumV1);
  }
  SendOwn(message);
  WipeSecret(message.m_iePasswordV1.strText);
  WipeSecret(m_strPassword);
}

// Sends the account data the kernel has gathered. As with SendLogon the password is wiped
// afterwards, so a second registration needs it set again.
void CKernel::SendRegister() {
  CSingleLock lock(m_pLock, TRUE);
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_REGISTER;
  message.m_iePasswordV1.strText = m_strPassword;
  message.SetPresent(CVoipSignalingMessageV2::ePasswordV1);
  const TKernelIdentity& identity = m_pHost->GetIdentity();
  message.m_ieProductInfoV1.nProduct = uint16_t(identity.nProductInfo1);
  message.m_ieProductInfoV1.nProduct2 = uint16_t(identity.nProductInfo2);
  message.SetPresent(CVoipSignalingMessageV2::eProductInfoV1);
  message.m_ieWxxInfoV1.nValue2 = uint16_t(identity.nWxxInfo);
  message.SetPresent(CVoipSignalingMessageV2::eWxxInfoV1);
  FillMachineFields(message, "Unable to retrieve product version (register)");
  GetLogonMediaInfo(message.m_ieLogonMediaInfoV1);
  message.SetPresent(CVoipSignalingMessageV2::eLogonMediaInfoV1);

  TUserInfoElement& info = message.m_ieUserInfoV2;
  // Starts from a fresh element so that unused number slots hold their defaults.
  info = TUserInfoElement();
  info.strUserName = m_strUserName;
  info.strEmail = m_strOwnEmail;
  info.strCity = m_strCity;
  info.birthday.nYear = m_nBirthYear;
  info.birthday.nMonth = m_nBirthMonth;
  info.birthday.nDay = m_nBirthDay;
  info.nGender = uint8_t(m_nSex);
  // Numbers are packed from slot 0 and carry their kind with them: with only a mobile number, that
  // one lands in slot 0. A reader must go by the kind, not by the slot.
  int nSlot = 0;
  if (!m_strHomeNumber.IsEmpty()) info.aNumbers[nSlot++] = {eNumberHome, m_strHomeNumber};
  if (!m_strMobileNumber.IsEmpty()) info.aNumbers[nSlot++] = {eNumberMobile, m_strMobileNumber};
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  const struct {
    CVoipSignalingMessageV2::EIeType eType;
    CString* pText;
    const CString* pValue;
  } aNames[] = {
      {CVoipSignalingMessageV2::eFirstNameV1, &message.m_ieFirstNameV1.strText, &m_strFirstName},
      {CVoipSignalingMessageV2::eMiddleNameV1, &message.m_ieMiddleNameV1.strText, &m_strMiddleName},
      {CVoipSignalingMessageV2::eLastNameV1, &message.m_ieLastNameV1.strText, &m_strLastName},
      {CVoipSignalingMessageV2::eCompanyV1, &message.m_ieCompanyV1.strText, &m_strCompany},
      {CVoipSignalingMessageV2::eZipcodeV1, &message.m_ieZipcodeV1.strText, &m_strZipCode},
      {CVoipSignalingMessageV2::eAreacodeV1, &message.m_ieAreacodeV1.strText, &m_strAreaCode},
  };
  // These elements are marked present even when their text is empty, unlike the phone numbers
  // above. A new text field needs only a row in the table.
  for (const auto& name : aNames) {
    *name.pText = *name.pValue;
    message.SetPresent(name.eType);
  }
  SendOwn(message);
  WipeSecret(message.m_iePasswordV1.strText);
  WipeSecret(m_strPassword);
}

// Without a reason the message carries code 0 and a fixed text. A given reason is sent as it is,
// even if its text is empty.
void CKernel::SendLogoff(const TCodeText* pReason) {
  CVoipSignalingMessageV2 message;
  message.m_ieHeaderV2.nMessageType = MT_LOGOFF;
  message.m_ieReasonV1.nReason = uint32_t(pReason ? pReason->nCode : 0);
  message.m_ieReasonV1.strText = pReason ? pReason->strText : CString("Unknown reason for logoff");
  message.SetPresent(CVoipSignalingMessageV2::eReasonV1);
  SendOwn(message);
}

// Only fills the message; sending is left to the caller. The contact is changed as well: its kind
// becomes eContactUser before the conversion, and stays so.
void CKernel::FillUserInfoMessage(CContact& contact, CVoipSignalingMessageV2& message) {
  message.m_ieHeaderV2.nMessageType = MT_SET_PROFILE;
  contact.m_eKind = eContactUser;
  ContactToMessage(contact, message);
  message.SetPresent(CVoipSignalingMessageV2::eUserInfoV2);
  auto& forward = message.m_ieForwardInfoV1;
  forward.nValue = uint32_t(contact.m_nForwardValue);
  for (int i = 0; i < kForwardNumbers; ++i) {
    // The contact keeps its flags as numbers; any value but 0 counts as active.
    forward.aForwards[i].bActive = contact.m_abForwardFlags[i] != 0;
    forward.aForwards[i].strNumber = contact.m_astrForwardNumbers[i];
  }
  message.SetPresent(CVoipSignalingMessageV2::eForwardInfoV1);
}
