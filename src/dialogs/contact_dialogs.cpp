/*
 * Builds the profile, search, add-contact and modify dialogs once, in the constructor, and wires
 * them to the kernel, the ports and each other through callbacks. Those callbacks lead back into
 * CContactDialogs, which sends kernel requests through the CKernelRequests adapter and takes the
 * rest from m_services, where a missing account port, for instance, yields an empty user name. The
 * approval, picture and profile-editing dialogs are instead made on the stack for one modal run,
 * and their result decides what is sent or stored.
 */
#include "dialogs/contact_dialogs.h"

#include "afx/afxmt.h"
#include "base/identity.h"
#include "dialogs/approve_contact_dlg.h"
#include "dialogs/dialogsres.h"
#include "dialogs/display_picture_dlg.h"
#include "dialogs/display_picture_folder.h"
#include "dialogs/edit_profile_dlg.h"
#include "kernel/display_picture.h"
#include "kernel/contact_store.h"
#include "kernel/kernel.h"
#include "shell/resourcestrings.h"
#include "ui/hyperlink.h"

// The kernel's requests as the dialogs make them; without a kernel (in
// tests of the main window) nothing is logged on and nothing is sent.
class CContactDialogs::CKernelRequests final : public IAddContactKernel {
 public:
  explicit CKernelRequests(CKernel* pKernel) : m_pKernel(pKernel) {}

  bool IsLoggedOn() override { return m_pKernel && m_pKernel->IsLoggedOn(); }
  bool SearchUsers(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                   const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) override {
    // Without a kernel the call returns false and leaves nRequestId as the caller set it; the same
    // holds for AddContact.
    return m_pKernel && m_pKernel->SearchUsersV2(hWnd, nMessage, nRequestId, info);
  }
  bool CancelRequest(uint32_t nRequestId) override { return m_pKernel && m_pKernel->CancelRequest(nRequestId); }
  bool IsRequestPending(uint32_t nRequestId) override {
    return m_pKernel && m_pKernel->IsRequestPending(nRequestId);
  }
  bool AddContact(HWND hWnd, UINT nMessage, uint32_t& nRequestId, const CContact& contact) override {
    return m_pKernel && m_pKernel->AddContact(hWnd, nMessage, nRequestId, contact);
  }
  // The contact goes on as a non-const reference, so the kernel may change the caller's record.
  bool ModifyContact(const CString& strOldUserName, CContact& contact) {
    return m_pKernel && m_pKernel->ModifyContact(strOldUserName, contact);
  }
  bool ApproveContact(const CContact& contact) { return m_pKernel && m_pKernel->SendContactRemoved(contact); }
  bool SendContactUpdate(const CString& strUserName, int32_t nKind) {
    return m_pKernel && m_pKernel->SendContactUpdate(strUserName, nKind);
  }
  void SendModifyProposalReport(uint32_t nKind, uint32_t nFlags) {
    if (m_pKernel) m_pKernel->SendAutoModifyContactStats(nKind, nFlags);
  }
  bool SendUserInfo(CContact& profile) { return m_pKernel && m_pKernel->SendUserInfo(profile); }
  void SendDisplayPictureChanged(uint32_t nChecksum) {
    if (m_pKernel) m_pKernel->SendDisplayPictureChanged(nChecksum);
  }
  bool FindStoredContact(const CString& strUserName, int32_t nKind, CContact& contact) {
    // Here false means either no kernel or no stored entry, and without a kernel the contact is
    // left untouched.
    if (!m_pKernel) return false;
    return m_pKernel->GetContactStore().FindContact(strUserName, nKind, contact);
  }

 private:
  // Borrowed, not owned: the kernel must outlive this adapter and may be null, which is why each
  // method tests it.
  CKernel* m_pKernel;
};

namespace {

CRect WindowRect(CWnd& window) {
  CRect rc;
  window.GetWindowRect(&rc);
  return rc;
}

// SWP_NOSIZE makes the two zero sizes ignored, so only the top left corner is taken over; stacking
// order and activation stay as they are.
void MoveTo(CWnd& window, const CRect& rcPlace) {
  window.SetWindowPos(nullptr, rcPlace.left, rcPlace.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The adapter is built from the member m_services, not from the parameter, which has been moved
// from by then. This relies on m_services being declared before m_pKernel in the class.
CContactDialogs::CContactDialogs(TContactDialogsServices services)
    : m_services(std::move(services)), m_pKernel(std::make_unique<CKernelRequests>(m_services.pKernel)) {
  TProfileServices profile;
  // The port pointer is copied into the callback, so the port must outlive the profile dialog.
  // Without a port the callback stays empty, which the dialog can test.
  if (ICallPort* pCalls = m_services.ports.pCalls) {
    profile.fnStartCall = [pCalls](const CString& strNumber) { pCalls->StartCall(ECallDestination::eNumber, strNumber); };
  }
  if (IAccountPort* pAccount = m_services.ports.pAccount) {
    profile.fnAddUserContact = [pAccount](const CContact& contact) { pAccount->AddUserContact(contact); };
  }
  profile.fnLoadPicture = m_services.fnLoadPicture;
  if (IChatPort* pChats = m_services.ports.pChats) {
    profile.fnRequestDisplayPicture = [pChats](const CString& strUserName) { pChats->RequestDisplayPicture(strUserName); };
  }
  profile.fnWwwUrl = m_services.fnWwwUrl;
  m_pProfile = std::make_unique<CProfileDlg>(profile);

  TSearchServices search;
  // The search and add-contact dialogs get a bare pointer to the adapter. Members are destroyed in
  // reverse order of declaration, so m_pKernel, declared before the dialogs, is still there while
  // they go.
  search.pKernel = m_pKernel.get();
  search.results = ResultsServices();
  search.fnMessageBox = m_services.fnMessageBox;
  search.fnInvite = m_services.fnInvite;
  search.fnIsEmailAddress = m_services.fnIsEmailAddress;
  m_pSearch = std::make_unique<CSearchDlg>(search);

  TAddContactServices add;
  add.pKernel = m_pKernel.get();
  add.results = ResultsServices();
  add.fnMessageBox = m_services.fnMessageBox;
  add.fnInvite = m_services.fnInvite;
  add.fnIsEmailAddress = m_services.fnIsEmailAddress;
  add.fnProductName = m_services.fnProductName;
  add.fnAddContactResult = m_services.fnAddContactResult;
  // Goes through this object because the add-contact dialog does not know the profile window.
  add.fnCloseProfile = [this] { CloseProfile(); };
  m_pAddContact = std::make_unique<CAddContactV4Dlg>(add);

  TModifyContactServices modify;
  modify.fnModifyContact = [this](const CString& strOldUserName, CContact& contact) {
    return m_pKernel->ModifyContact(strOldUserName, contact);
  };
  // Asked anew at each call, so a changed country is seen; 0 stands in when there is no account
  // port.
  modify.fnOwnCountry = [this] { return m_services.ports.pAccount ? m_services.ports.pAccount->GetOwnCountry() : 0; };
  modify.nLoggedOffMessage = m_services.nLoggedOffMessage;
  modify.fnReportProposal = [this](uint32_t nKind, uint32_t nFlags) { m_pKernel->SendModifyProposalReport(nKind, nFlags); };
  m_pModify = std::make_unique<CModifyContactDlg>(modify);
}

// Defined here because CKernelRequests is complete only in this file, and the unique_ptr that owns
// it needs the complete type to delete it.
CContactDialogs::~CContactDialogs() = default;

// Called once for the search dialog and once for the add-contact dialog, so both get the same
// behaviour. The callbacks capture this and test the ports when called, unlike the profile
// callbacks, which are set only if the port exists at construction.
TSearchResultsServices CContactDialogs::ResultsServices() {
  TSearchResultsServices results;
  results.fnFindStoredContact = [this](const CString& strUserName, int32_t nKind, CContact& contact) {
    return m_pKernel->FindStoredContact(strUserName, nKind, contact);
  };
  results.fnOwnUserName = [this] {
    return m_services.ports.pAccount ? m_services.ports.pAccount->GetUserName() : CString();
  };
  results.fnOwnProfile = m_services.fnOwnProfile;
  results.fnShowProfile = [this](const CContact& contact, bool bOfferAdd) { ShowProfile(contact, bOfferAdd); };
  results.fnIsProfileVisible = [this] { return IsProfileVisible(); };
  results.fnAddContact = [this](const CContact& contact) {
    if (m_services.ports.pAccount) m_services.ports.pAccount->AddUserContact(contact);
  };
  results.fnCallContact = [this](const CContact& contact) {
    if (m_services.ports.pCalls) m_services.ports.pCalls->CallContact(contact);
  };
  return results;
}

void CContactDialogs::Message(UINT nString) {
  if (m_services.fnMessageBox) m_services.fnMessageBox(LoadResourceString(nString), 0);
}

// Nothing is closed or moved unless the user is logged on, so a refused request leaves an open
// search dialog in place.
void CContactDialogs::OpenAddContactDialog(const CString& strNumber, const CString& strName, uint64_t nGroupId,
                                           EAddContactOrigin eOrigin) {
  if (!m_pKernel->IsLoggedOn()) {
    Message(IDS_NOT_LOGGED_ON);
    return;
  }
  const bool bSearchShown = m_pSearch->m_hWnd && m_pSearch->IsWindowVisible();
  // The rectangle must be read before CloseIfVisible, after which the window may no longer have a
  // place to read.
  const CRect rcSearch = bSearchShown ? WindowRect(*m_pSearch) : CRect();
  m_pSearch->CloseIfVisible();
  // Noted before Open, which would make the answer true in any case.
  const bool bWasShown = m_pAddContact->m_hWnd && m_pAddContact->IsWindowVisible();
  const int32_t nCountry = m_services.ports.pAccount ? m_services.ports.pAccount->GetOwnCountry() : 0;
  m_pAddContact->Open(strNumber, strName, nGroupId, nCountry, eOrigin);
  // An add-contact dialog that was already visible keeps its own place; only one that has just
  // appeared takes over the search dialog's corner.
  if (bSearchShown && !bWasShown) MoveTo(*m_pAddContact, rcSearch);
}

// The reverse swap, with two differences: no logon is needed, and the search dialog moves to the
// add-contact dialog's corner even if it was already visible itself.
void CContactDialogs::ShowSearchDialog(const CString& strText) {
  const bool bAddShown = m_pAddContact->m_hWnd && m_pAddContact->IsWindowVisible();
  const CRect rcAdd = bAddShown ? WindowRect(*m_pAddContact) : CRect();
  m_pAddContact->CloseIfOpen();
  m_pSearch->Show(strText);
  if (bAddShown) MoveTo(*m_pSearch, rcAdd);
}

void CContactDialogs::ShowProfile(const CContact& contact, bool bOfferAdd) {
  // The window is created on first use and kept afterwards. If creation fails, the request is
  // dropped without a message.
  if (!m_pProfile->m_hWnd && !m_pProfile->CreateProfile(nullptr)) return;
  m_pProfile->ShowContact(nullptr, &contact, bOfferAdd);
}

void CContactDialogs::CloseProfile() {
  // Hiding keeps the window handle, so the next ShowProfile can skip creation; IsProfileVisible
  // therefore has to test visibility as well as the handle.
  if (m_pProfile->m_hWnd) m_pProfile->ShowWindow(SW_HIDE);
}

bool CContactDialogs::IsProfileVisible() const { return m_pProfile->m_hWnd && m_pProfile->IsWindowVisible(); }

void CContactDialogs::ModifyContact(const CContact& contact) { m_pModify->ShowContact(contact); }

bool CContactDialogs::ChooseDisplayPicture(CWnd* pParent, const CString& strCurrent, CString& strChosen) {
  const CString strUserName = m_services.ports.pAccount ? m_services.ports.pAccount->GetUserName() : CString();
  CString strFolder;
  GetMyDisplayPicturesFolder(m_services.files, strUserName, strFolder);
  CDisplayPictureDlg dialog(strFolder, m_services.fnProductName ? m_services.fnProductName() : CString(), pParent);
  dialog.m_strSelected = strCurrent;
  // On cancel strChosen is left as the caller passed it.
  if (dialog.DoModal() != IDOK) return false;
  strChosen = dialog.m_strSelected;
  return true;
}

bool CContactDialogs::AddUserContact(const CContact& contact, HWND hResultWindow, UINT nResultMessage) {
  CApproveContactOutDlg dialog(contact);
  if (dialog.DoModal() != IDOK) return false;
  // The greeting is put into a copy because the caller's contact is const.
  CContact request(contact);
  request.m_strApprovalText = dialog.GetRequestText();
  // The request id ends here; the caller learns the outcome only through the window and message it
  // passed.
  uint32_t nRequestId = 0;
  return m_pKernel->AddContact(hResultWindow, nResultMessage, nRequestId, request);
}

int CContactDialogs::AskApproval(const CContact& requester) {
  // A profile opened from the question does not offer to add the contact, hence the false.
  CApproveContactInDlg dialog(requester, m_services.nLoggedOffMessage,
                              [this](const CContact& contact) { ShowProfile(contact, false); });
  const int nResult = int(dialog.DoModal());
  if (nResult == IDOK) {
    m_pKernel->ApproveContact(requester);
  } else if (nResult == IDCANCEL) {
    m_pKernel->SendContactUpdate(requester.m_strUserName, requester.m_eKind);
  }
  return nResult;
}

// Fails when the folder cannot be determined and also when the joined path comes back empty, so
// true guarantees a non-empty strPath.
bool CContactDialogs::OwnPicturePath(const CString& strName, CString& strPath) {
  const CString strUserName = m_services.ports.pAccount ? m_services.ports.pAccount->GetUserName() : CString();
  CString strFolder;
  if (!GetMyDisplayPicturesFolder(m_services.files, strUserName, strFolder)) return false;
  strPath = DisplayPicturePath(strFolder, strName);
  return !strPath.IsEmpty();
}

// Shared by ChangeOwnPicture and EditOwnProfile. The callbacks capture this and pParent, so the
// filled services may be used only while both exist; the two callers keep them in locals.
void CContactDialogs::AddOwnPictureServices(TEditProfileServices& services, CWnd* pParent) {
  services.fnChooseDisplayPicture = [this, pParent](const CString& strCurrent, CString& strChosen) {
    return ChooseDisplayPicture(pParent, strCurrent, strChosen);
  };
  services.fnIsLoggedOn = [this] { return m_pKernel->IsLoggedOn(); };
  services.fnOwnPicturePath = [this](const CString& strName, CString& strPath) {
    return OwnPicturePath(strName, strPath);
  };
  services.fnSetOwnPicture = m_services.fnSetOwnPicture;
  services.fnAnnouncePicture = [this](uint32_t nChecksum) { m_pKernel->SendDisplayPictureChanged(nChecksum); };
  services.fnFileByteSum = [this](const CString& strPath, uint32_t& nSum) {
    return Zel::Kernel::GetFileByteSum(*m_services.files.pFiles, strPath, nSum);
  };
}

bool CContactDialogs::ChangeOwnPicture(CWnd* pParent) {
  TEditProfileServices services;
  services.fnMessageBox = m_services.fnMessageBox;
  AddOwnPictureServices(services, pParent);
  CString strName = m_services.fnOwnPictureSetting ? m_services.fnOwnPictureSetting() : CString();
  return ChooseOwnDisplayPicture(services, strName);
}

bool CContactDialogs::EditOwnProfile(CWnd* pParent) {
  // This snapshot fills the dialog, is the base of the edited record and is what decides after OK
  // whether anything changed.
  const CContact own = m_services.fnOwnProfile ? m_services.fnOwnProfile() : CContact();
  const CString strRestricted = LoadResourceString(IDS_CALLERID_RESTRICTED);
  TEditProfileServices services;
  services.fnOwnProfile = m_services.fnOwnProfile;
  services.fnAllowCustomCallerId = m_services.fnAllowCustomCallerId;
  services.fnIsEmailAddress = m_services.fnIsEmailAddress;
  services.fnMessageBox = m_services.fnMessageBox;
  services.fnMarkShown = m_services.fnMarkProfileShown;
  // Lets the dialog send a profile while it is still open, independently of the comparison after
  // OK.
  services.fnSaveProfileEarly = [this](CContact& profile) { return m_pKernel->SendUserInfo(profile); };
  services.fnRunVerifyWizard = m_services.fnRunVerifyWizard;
  services.fnCallerIdSetting = m_services.fnCallerIdSetting;
  AddOwnPictureServices(services, pParent);
  services.fnOpenVoipInInfo = [] { OpenUrlWithLanguage(GetWwwUrl() + "/incomingnumber"); };

  CEditProfileDlg dialog(services, pParent);
  // A reference into the dialog, not a copy: it must be filled before DoModal and holds the user's
  // edits afterwards.
  TEditProfileData& data = dialog.m_data;
  data.strUserName = m_services.ports.pAccount ? m_services.ports.pAccount->GetUserName() : own.m_strUserName;
  data.strVoipIn = m_services.fnVoipInNumber ? m_services.fnVoipInNumber() : CString();
  // A number stored as "123" is shown as "+123", and "+123" stays unchanged. The emptiness test
  // comes first so that character 0 is never read from an empty string.
  if (!data.strVoipIn.IsEmpty() && data.strVoipIn[0] != '+') data.strVoipIn = "+" + data.strVoipIn;
  data.strCallerId = m_services.fnCallerIdSetting ? m_services.fnCallerIdSetting() : CString();
  // Withheld is recognized by comparing the stored setting with the resource text, so the two must
  // match exactly.
  data.bCallerIdWithheld = data.strCallerId == strRestricted;
  data.strMyPicture = m_services.fnOwnPictureSetting ? m_services.fnOwnPictureSetting() : CString();
  TProfileRecord& p = data.profile;
  p.strFirstName = own.m_strFirstName;
  p.strMiddleName = own.m_strMiddleName;
  p.strLastName = own.m_strLastName;
  p.strCompany = own.m_strCompany;
  p.nSex = own.m_nSex;
  p.strEmail = own.m_strEmail;
  p.strUrl = own.m_strUrl;
  p.nCountry = own.m_nCountry;
  p.strProvince = own.m_strProvince;
  p.strCity = own.m_strCity;
  p.strAddress = own.m_strAddress;
  p.strZipCode = own.m_strZipCode;
  p.nLanguage = own.m_nLanguage;
  for (int i = 0; i < kContactNumbers; ++i) {
    p.astrNumbers[i] = own.m_astrNumbers[i];
    p.anNumberTypes[i] = own.m_anNumberTypes[i];
  }
  // A birth year of 0 marks the date as not given, whatever month and day hold.
  p.bBirthDateValid = own.m_nBirthYear != 0;
  p.nBirthYear = own.m_nBirthYear;
  p.nBirthMonth = own.m_nBirthMonth;
  p.nBirthDay = own.m_nBirthDay;
  if (dialog.DoModal() != IDOK) return false;

  // Starting from a copy of the own contact keeps the values that SetFromProfile does not set.
  CContact edited(own);
  edited.SetFromProfile(data.profile);
  // The caller ID is stored on every OK, even when the profile is unchanged and nothing is sent.
  if (m_services.fnStoreCallerId) m_services.fnStoreCallerId(data.strCallerId);
  if (!(edited == own)) m_pKernel->SendUserInfo(edited);
  return true;
}

void CContactDialogs::Retranslate() {
  m_pSearch->Retranslate();
  m_pAddContact->Retranslate();
  m_pModify->Retranslate();
}
