// The edit-profile dialog run modally: the verified number as caller ID,
// "Verify now!" for an unverified one and the early save before the
// wizard, a cleared number losing its type, "No Caller ID", the e-mail
// check on OK, and the display picture's size cap.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/dialogsres.h"
#include "dialogs/edit_profile_dlg.h"
#include "dialogs/tests/modal_driver.h"
#include "testkit/screen.h"

namespace {

using dialogstest::Enabled;

// IsWindowVisible also looks at the parents, so this is meaningful only while the dialog itself is
// on screen.
bool Visible(HWND hDialog, int nID) { return ::IsWindowVisible(::GetDlgItem(hDialog, nID)); }
// Sends the command a button sends to its parent. The handler has finished when this returns, so
// callers can check the effects on the next line.
void Click(HWND hDialog, int nID) {
  ::SendMessageA(hDialog, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), LPARAM(::GetDlgItem(hDialog, nID)));
}

// The content is filler, because the tests that use it care about the file's size only. The caller
// deletes the file.
CString WriteFileOfSize(const char* pszName, size_t nBytes) {
  char szTemp[MAX_PATH] = "";
  ::GetTempPathA(MAX_PATH, szTemp);
  const CString strPath = CString(szTemp) + pszName;
  HANDLE hFile = ::CreateFileA(strPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  const std::string bytes(nBytes, 'x');
  DWORD nWritten = 0;
  ::WriteFile(hFile, bytes.data(), DWORD(bytes.size()), &nWritten, nullptr);
  ::CloseHandle(hFile);
  return strPath;
}

// The fixture holds an own profile with a verified mobile number and an unverified office number,
// and services that record their calls in lists. Tests replace or add services before they
// construct the dialog.
class EditProfileDialogTest : public ::testing::Test {
 protected:
  EditProfileDialogTest() {
    own.m_astrNumbers[0] = "+4917012345";
    own.m_anNumberTypes[0] = eNumberMobile;
    own.m_abVerified[0] = 1;
    own.m_astrNumbers[1] = "+4940999";
    own.m_anNumberTypes[1] = eNumberOffice;
    // Returns a copy on every call, so the dialog can't change the fixture's profile through it.
    services.fnOwnProfile = [this] { return own; };
    services.fnIsEmailAddress = [](const CString& strText) { return strText.Find('@') > 0; };
    services.fnMessageBox = [this](const CString& strText, UINT) { boxes.push_back(strText.Std()); };
    // Records the third number as it stands at the moment of saving, which shows whether text just
    // typed has reached the profile. Returning true lets the wizard follow.
    services.fnSaveProfileEarly = [this](CContact& profile) {
      saved.push_back(profile.m_astrNumbers[2].Std());
      return true;
    };
    // Mode and number are joined into one string, so a single comparison covers both, as in "2
    // +4940999".
    services.fnRunVerifyWizard = [this](int nMode, const CString& strNumber, uint32_t) {
      wizards.push_back(std::to_string(nMode) + " " + strNumber.Std());
      return 0;
    };
  }

  TEditProfileData Data() const {
    TEditProfileData data;
    data.strUserName = "ann77";
    data.strVoipIn = "+3185000";
    // Equal to the verified first number, so the dialog starts with the first caller ID button
    // checked.
    data.strCallerId = "+4917012345";
    data.profile.strEmail = "ann@example.org";
    // The verified flags aren't copied, since the dialog data is filled here with numbers and
    // types only. The marks rest on the profile from fnOwnProfile.
    for (int i = 0; i < kContactNumbers; ++i) {
      data.profile.astrNumbers[i] = own.m_astrNumbers[i];
      data.profile.anNumberTypes[i] = own.m_anNumberTypes[i];
    }
    return data;
  }

  CContact own;
  TEditProfileServices services;
  std::vector<std::string> boxes;
  std::vector<std::string> saved;
  std::vector<std::string> wizards;
};

TEST_F(EditProfileDialogTest, CallerIdVerificationAndOk) {
  CEditProfileDlg dialog(services);
  dialog.m_data = Data();
  bool bVerifiedMark = false, bVerifyOffered = false, bVerifyOnVerified = true, bCancelHidden = false;
  // Starts at -1 so that the expected 0 can only come from the combo box.
  int nTypeAfterClear = -1;
  // The controls of the number rows have consecutive ids, so adding 1 to a row's first id means
  // the second number and adding 2 the third.
  dialogstest::DriveNextModal("Customize your profile", [&](HWND hDialog) {
    EXPECT_TRUE(::IsDlgButtonChecked(hDialog, IDC_EDIT_CALLERID1));
    bVerifiedMark = Visible(hDialog, IDC_EDIT_VERIFIED1);
    bVerifyOnVerified = Visible(hDialog, IDC_EDIT_VERIFY1);
    // The office number has a type but no verified flag, the state in which verification is
    // offered.
    bVerifyOffered = Visible(hDialog, IDC_EDIT_VERIFY1 + 1) && Enabled(hDialog, IDC_EDIT_VERIFY1 + 1);
    EXPECT_FALSE(Enabled(hDialog, IDC_EDIT_CALLERID1 + 1)) << "an unverified number is no caller ID";
    std::string strError;
    EXPECT_TRUE(testkit::SaveScreenshot(hDialog, "dialogs", "edit_profile", strError)) << strError;

    // A new number, then "Verify now!" on the unverified one: the profile
    // is saved first and Cancel goes.
    ::SetDlgItemTextA(hDialog, IDC_EDIT_NUMBER1 + 2, "+4930555");
    ::SendDlgItemMessageA(hDialog, IDC_EDIT_TYPE1 + 2, CB_SETCURSEL, eNumberHome, 0);
    // Early save, wizard and hiding of Cancel all happen within this call, so the next line can
    // already look at the button.
    Click(hDialog, IDC_EDIT_VERIFY1 + 1);
    bCancelHidden = !Visible(hDialog, IDCANCEL);

    // Clearing a number empties its type at once.
    ::SetDlgItemTextA(hDialog, IDC_EDIT_NUMBER1 + 2, "");
    // Setting the text notifies the dialog before it returns, so the type can be read without
    // waiting for the message loop.
    nTypeAfterClear = int(::SendDlgItemMessageA(hDialog, IDC_EDIT_TYPE1 + 2, CB_GETCURSEL, 0, 0));

    // Picks the last button of the group. It sets the check marks without sending a click, so the
    // choice has to be taken from the buttons themselves.
    CheckRadioButton(hDialog, IDC_EDIT_CALLERID1, IDC_EDIT_CALLERID_NONE, IDC_EDIT_CALLERID_NONE);
    ::SetDlgItemTextA(hDialog, IDC_EDIT_EMAIL, "");
    ::SendMessageA(hDialog, WM_COMMAND, IDOK, 0);  // refused: no e-mail
    ::SetDlgItemTextA(hDialog, IDC_EDIT_EMAIL, "ann@example.net");
    ::PostMessageA(hDialog, WM_COMMAND, IDOK, 0);
  });
  // The first OK comes with an empty e-mail and leaves the dialog open; the second, with a valid
  // address, ends it.
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(bVerifiedMark);
  EXPECT_FALSE(bVerifyOnVerified);
  EXPECT_TRUE(bVerifyOffered);
  // One entry, so the profile was saved early once, with the third number that had been typed but
  // not yet confirmed by OK.
  EXPECT_EQ(saved, std::vector<std::string>{"+4930555"});
  EXPECT_EQ(wizards, std::vector<std::string>{"2 +4940999"}) << "a call-back for an office number";
  EXPECT_TRUE(bCancelHidden);
  EXPECT_EQ(nTypeAfterClear, 0);
  EXPECT_EQ(boxes, std::vector<std::string>{"The email address you supplied is not a valid address"});
  // Choosing no caller ID stores this text in place of a number.
  EXPECT_EQ(dialog.m_data.strCallerId, "presentation restricted");
  EXPECT_EQ(dialog.m_data.profile.strEmail, "ann@example.net");
  EXPECT_EQ(dialog.m_data.profile.anNumberTypes[2], 0u);
}

// The VoIP-in info icon and the verified marks explain themselves in tool
// tips (a mobile number may be the caller ID for SMS too), and a click on
// the info icon opens the web page about incoming numbers.
TEST_F(EditProfileDialogTest, ToolTipsAndTheVoipInInfoLink) {
  int nOpened = 0;
  // Set before the dialog is constructed, because the dialog receives the services there.
  services.fnOpenVoipInInfo = [&] { ++nOpened; };
  CEditProfileDlg dialog(services);
  dialog.m_data = Data();
  std::vector<std::string> tips;
  dialogstest::DriveNextModal("Customize your profile", [&](HWND hDialog) {
    // Asks for each tip the way a tooltip control does, without waiting for the mouse to hover.
    // The e-mail field is included as a control without a tip.
    for (int nID : {IDC_EDIT_VOIPIN_INFO, IDC_EDIT_VERIFIED1, IDC_EDIT_VERIFIED1 + 1, IDC_EDIT_EMAIL}) {
      NMTTDISPINFOA info = {};
      info.hdr.hwndFrom = hDialog;
      info.hdr.idFrom = reinterpret_cast<UINT_PTR>(::GetDlgItem(hDialog, nID));
      info.hdr.code = TTN_NEEDTEXTA;
      // Tells the receiver that idFrom holds a window handle, not a control id.
      info.uFlags = TTF_IDISHWND;
      // The text pointer starts at this word and keeps pointing to it when the dialog supplies
      // nothing, so "none" means no tip.
      char szSentinel[] = "none";
      info.lpszText = szSentinel;
      ::SendMessageA(hDialog, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
      // Copied at once, because the buffers behind the pointer don't outlive this pass of the
      // loop.
      tips.push_back(info.lpszText);
    }
    // Through the dialog's own loop, as a real click comes.
    ::PostMessageA(::GetDlgItem(hDialog, IDC_EDIT_VOIPIN_INFO), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(tips.size(), 4u);
  EXPECT_EQ(tips[0], "Click here for more info on VoIP-in phone numbers");
  EXPECT_EQ(tips[1].find("This is a 'verified' mobile number."), 0u) << tips[1];
  // The second number isn't verified, yet the request is answered: the wording follows the
  // number's type, here office.
  EXPECT_EQ(tips[2].find("This is a 'verified' phone number."), 0u) << tips[2];
  EXPECT_EQ(tips[3], "none") << "other controls have no tip";
  EXPECT_EQ(nOpened, 1);
}

TEST_F(EditProfileDialogTest, ThePictureMustBeSmallerThan50KB) {
  // The two files are one byte apart, on either side of 50 * 1024 = 51200, so the comparison is
  // tested exactly at its edge.
  const CString strBig = WriteFileOfSize("big-picture.png", 51200);
  const CString strSmall = WriteFileOfSize("small-picture.png", 51199);
  std::vector<std::string> set;
  std::vector<uint32_t> announced;
  // The name the chooser will return. The callback changes it between the two attempts, and the
  // lambda sees the change through its reference.
  CString strNext = "big-picture";
  services.fnChooseDisplayPicture = [&](const CString&, CString& strChosen) {
    strChosen = strNext;
    return true;
  };
  services.fnIsLoggedOn = [] { return true; };
  services.fnOwnPicturePath = [&](const CString& strName, CString& strPath) {
    strPath = strName == "big-picture" ? strBig : strSmall;
    return true;
  };
  services.fnSetOwnPicture = [&](const CString& strName) { set.push_back(strName.Std()); };
  // A fixed sum ties the announced value to this service without depending on the file's content.
  services.fnFileByteSum = [](const CString&, uint32_t& nSum) {
    nSum = 77;
    return true;
  };
  services.fnAnnouncePicture = [&](uint32_t nSum) { announced.push_back(nSum); };
  CEditProfileDlg dialog(services);
  dialog.m_data = Data();
  dialogstest::DriveNextModal("Customize your profile", [&](HWND hDialog) {
    // Runs to its end here, as the chooser and the message box are both replaced by functions that
    // return at once.
    dialog.ChangeDisplayPicture();
    strNext = "small-picture";
    dialog.ChangeDisplayPicture();
    ::PostMessageA(hDialog, WM_COMMAND, IDCANCEL, 0);
  });
  // The dialog is cancelled, yet the small picture has been set and announced: a picture change
  // takes effect when it is chosen and doesn't wait for OK.
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(boxes, std::vector<std::string>{
                       "The picture you selected is too big. Please select a displaypicture that is less than 50 kByte in size."});
  EXPECT_EQ(set, std::vector<std::string>{"small-picture"});
  EXPECT_EQ(announced, std::vector<uint32_t>{77}) << "only the accepted picture is announced";
  ::DeleteFileA(strBig);
  ::DeleteFileA(strSmall);
}

}  // namespace
