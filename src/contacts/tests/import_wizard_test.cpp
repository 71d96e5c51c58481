// The contact import wizard driven through its pages as a user would: the
// source is chosen, the stand-in program is read, the found contacts are
// picked on the list page and imported, the others invited. The kernel is
// a fake that answers the wizard's requests at once and keeps what it was
// asked; the main window is this test's own window, which hands the
// readers' results back to the wizard.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contacts/contact_reader_thread.h"
#include "contacts/contactsres.h"
#include "contacts/import_contacts_dlg.h"
#include "contacts/import_memory_registry.h"
#include "contacts/outlook_contact_reader.h"
#include "contacts/skype_import_client.h"
#include "contacts/tests/stand_ins.h"
#include "kernel/contact_message.h"
#include "testkit/message_wait.h"

namespace {

using TSignalingValues = Zel::Ng::Signalling::TSignalingValues;

// Answers every request with a posted message, as the kernel does, and
// keeps the requests.
class CFakeImportKernel : public IImportKernel {
 public:
  // E-mail address to the user name of the user who has it.
  std::map<std::string, std::string> users;
  std::vector<CContact> contacts;
  std::vector<CContact> added;
  std::vector<std::string> searched;
  std::vector<TSignalingValues::IEMailRequestV1> mails;

  bool IsLoggedOn() override { return true; }
  CString GetLoggedOnUserName() override { return "me"; }
  bool SearchUsersV3(HWND hWnd, UINT nMessage, uint32_t& nRequestId,
                     const TSignalingValues::IESearchInfoV3& search) override {
    nRequestId = ++m_nLastId;
    searched.push_back(search.strSearchText.Std());
    auto it = users.find(search.strSearchText.Std());
    if (it != users.end()) {
      // One answer with the user, then the closing answer without one.
      auto* pFound = Answer(1);
      CContact user;
      user.Clear();
      user.m_eKind = eContactUser;
      user.m_strUserName = it->second.c_str();
      TUserInfoElement element;
      ContactToUserInfo(user, element);
      pFound->AddUserInfo(element);
      PostMessageA(hWnd, nMessage, WPARAM(nRequestId << 16), LPARAM(pFound));
    }
    PostMessageA(hWnd, nMessage, WPARAM(nRequestId << 16), LPARAM(Answer(1)));
    return true;
  }
  bool SearchUsersV2(HWND, UINT, uint32_t& nRequestId, const TSignalingValues::IESearchInfoV2&) override {
    nRequestId = ++m_nLastId;
    return true;
  }
  bool AddContact(HWND hWnd, UINT nMessage, uint32_t& nRequestId, const CContact& contact) override {
    nRequestId = ++m_nLastId;
    added.push_back(contact);
    PostMessageA(hWnd, nMessage, WPARAM(nRequestId << 16), LPARAM(Answer(1)));
    return true;
  }
  bool IsRequestPending(uint32_t) override { return false; }
  bool CancelRequest(uint32_t) override { return false; }
  bool SendMailRequest(HWND hWnd, UINT nMessage, const TSignalingValues::IEMailRequestV1& request) override {
    mails.push_back(request);
    PostMessageA(hWnd, nMessage, 0, LPARAM(Answer(1)));
    return true;
  }
  void CancelMailRequest() override {}
  bool HoldsContact(const CString& strUserName) override {
    for (const CContact& contact : contacts)
      if (contact.m_strUserName == strUserName) return true;
    return false;
  }
  std::vector<CContact> GetContacts() override { return contacts; }
  CString GetTellAFriendText() override { return "Hi,\r\ncall [username] on [label]."; }

 private:
  static CVoipSignalingMessageV2* Answer(uint32_t nResult) {
    auto* pAnswer = new CVoipSignalingMessageV2;
    pAnswer->m_ieResultV1.nCode = nResult;
    pAnswer->SetPresent(CVoipSignalingMessageV2::eResultV1);
    return pAnswer;
  }
  uint32_t m_nLastId = 0;
};

// The main window's part: the readers report to its window, which hands
// their lines to the wizard.
class CTestHost : public IImportHost {
 public:
  static constexpr UINT kMessengerReport = WM_APP + 10;

  CTestHost() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &CTestHost::Proc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ImportWizardTestHost";
    RegisterClassA(&windowClass);
    m_hWnd = CreateWindowA("ImportWizardTestHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                           nullptr);
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CTestHost() { DestroyWindow(m_hWnd); }

  HWND GetReportWindow() override { return m_hWnd; }
  CContact GetOwnProfile() override {
    CContact own;
    own.Clear();
    own.m_strUserName = "me";
    own.m_strDisplayName = "Me Myself";
    own.m_strEmail = "me@example.org";
    return own;
  }
  void CloseProfileDlg() override {}
  void ShowProfile(const CContact&, CWnd*) override {}
  void ActivateMainWindow() override {}
  void OpenAddPhoneContact() override {}

  CImportContactsDlg* m_pWizard = nullptr;
  int m_nReports = 0;
  HWND m_hWnd;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CTestHost*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    const auto* pLines = reinterpret_cast<const CStringArray*>(lParam);
    if (pThis && pThis->m_pWizard && pLines) {
      switch (nMessage) {
        case CImportContactsDlg::kSkypeReport:
          ++pThis->m_nReports;
          if (wParam == CSkypeConversation::resSuccess) pThis->m_pWizard->OnSkypeContacts(*pLines);
          return 0;
        case CImportContactsDlg::kOutlookReport:
          ++pThis->m_nReports;
          pThis->m_pWizard->OnContactsFound(*pLines);
          return 0;
        case kMessengerReport:
          ++pThis->m_nReports;
          pThis->m_pWizard->Open(eImportMessenger);
          pThis->m_pWizard->OnContactsFound(*pLines);
          return 0;
        default:
          break;
      }
    }
    return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
};

class ImportWizard : public ::testing::Test {
 protected:
  ImportWizard() {
    for (const char* pszSource : {"MsnContacts", "OutlookContacts"}) CImportMemoryRegistry(pszSource).DeleteAll();
    TImportWizardServices services;
    services.pKernel = &m_kernel;
    services.pHost = &m_host;
    services.pSkype = &m_skype;
    services.pOutlook = &m_outlook;
    services.pClock = &Zel::Calls::SystemCalendarClock();
    services.fnMessageBox = [this](CWnd*, const CString& strText) { m_messages.push_back(strText.Std()); };
    services.fnIsEmailAddress = [](const CString& strText) {
      const int nAt = strText.Find('@');
      return nAt > 0 && strText.Find('.', nAt) > nAt + 1 && strText.Find(' ') < 0;
    };
    services.fnListSeparator = [] { return ';'; };
    m_pWizard.reset(new CImportContactsDlg(nullptr, services));
    m_host.m_pWizard = m_pWizard.get();
  }
  ~ImportWizard() override {
    m_skype.Shutdown();
    m_outlook.Stop();
  }

  bool Visible(CWnd& page) { return page.m_hWnd && page.IsWindowVisible(); }
  bool Enabled(int nButton) { return m_pWizard->GetDlgItem(nButton)->IsWindowEnabled() != FALSE; }
  // Presses a wizard button as the user does: only when it is enabled.
  void Press(int nButton) {
    ASSERT_TRUE(Enabled(nButton)) << nButton;
    m_pWizard->SendMessage(WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED),
                           reinterpret_cast<LPARAM>(m_pWizard->GetDlgItem(nButton)->m_hWnd));
  }
  // The list items as "text|image|checked".
  std::vector<std::string> Items() {
    std::vector<std::string> items;
    CListCtrl& list = m_pWizard->ListPage().List();
    for (int i = 0; i < list.GetItemCount(); ++i) {
      LVITEMA item = {};
      item.mask = LVIF_IMAGE;
      item.iItem = i;
      list.GetItem(&item);
      items.push_back(list.GetItemText(i, 0).Std() + "|" + std::to_string(item.iImage) + "|" +
                      (ListView_GetCheckState(list.m_hWnd, i) ? "1" : "0"));
    }
    return items;
  }
  void SetCheck(const char* pszText, bool bChecked) {
    const int nItem = m_pWizard->ListPage().FindItem(pszText);
    ASSERT_GE(nItem, 0) << pszText;
    ListView_SetCheckState(m_pWizard->ListPage().List().m_hWnd, nItem, bChecked);
  }
  // The wizard shows its list page with the search over.
  bool WaitForList() {
    return testkit::PumpMessagesUntil([this] {
      return Visible(m_pWizard->ListPage()) && !m_pWizard->ListPage().m_bSearching && Enabled(IDC_IMPORT_NEXT);
    });
  }
  bool WaitUntilClosed() {
    return testkit::PumpMessagesUntil([this] { return !m_pWizard->IsWindowVisible(); });
  }
  std::vector<std::string> Added() {
    std::vector<std::string> added;
    for (const CContact& contact : m_kernel.added) {
      std::string text = std::to_string(int(contact.m_eKind)) + ":" + contact.m_strUserName.Std();
      for (int i = 0; i < kContactNumbers && !contact.m_astrNumbers[i].IsEmpty(); ++i)
        text += " " + contact.m_astrNumbers[i].Std() + "/" + std::to_string(contact.m_anNumberTypes[i]);
      added.push_back(text);
    }
    return added;
  }

  TComScope m_com;
  CFakeImportKernel m_kernel;
  CTestHost m_host;
  CSkypeImportClient m_skype{testkit::kDeadlineMs};
  COutlookContactReader m_outlook;
  std::vector<std::string> m_messages;
  std::unique_ptr<CImportContactsDlg> m_pWizard;
};

using TTexts = std::vector<std::string>;

TEST_F(ImportWizard, MailProgramContactsAreFoundChosenAddedAndInvited) {
  CClassRegistration registration(kMailClass, "InprocServer32", testkit::ModuleDirectory() + "mailpeer.dll");
  ASSERT_TRUE(registration.m_bDone);
  SetEnvironmentVariableA("PHONARO_MAIL_STANDIN",
                          "Ann;;Lee;;ann@example.org;;;;;+316|"
                          "Bob;;;;bob@example.org|"
                          ";;;Acme;;+3120|"
                          "Cy;;;;cy@example.org");
  m_kernel.users = {{"ann@example.org", "annlee"}, {"cy@example.org", "cy"}};
  // Cy is a contact already: listed, but not chosen.
  CContact cy;
  cy.Clear();
  cy.m_strUserName = "cy";
  m_kernel.contacts.push_back(cy);

  // Choosing the source shows the info page; nothing is read yet.
  m_pWizard->Open(eImportOutlook);
  ASSERT_TRUE(Visible(m_pWizard->InfoPage()));
  EXPECT_FALSE(Visible(m_pWizard->ListPage()));
  EXPECT_TRUE(m_kernel.searched.empty());

  // "Next >" reads the mail program; the addresses are searched and the
  // list page shows what was found, before anything is added.
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  EXPECT_EQ(1, m_host.m_nReports);
  EXPECT_EQ((TTexts{"ann@example.org", "bob@example.org", "cy@example.org"}), m_kernel.searched);
  EXPECT_TRUE(m_kernel.added.empty());
  // An address line keeps a blank where its name mark stood; a contact
  // with numbers is listed as "name<value>", one item per value.
  EXPECT_EQ((TTexts{" Bob<bob@example.org>|6|1", " Cy<cy@example.org>|1|0", "Acme<+3120>|5|1", "Ann Lee<+316>|5|1",
                    "Ann Lee<ann@example.org>|0|1"}),
            Items());

  // The user leaves Ann's mobile number out.
  SetCheck("Ann Lee<+316>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->MessagePage()); }));
  EXPECT_EQ((TTexts{"2:Acme +3120/1", "1:annlee"}), Added());

  // The message page invites Bob by the server's mail, then the wizard
  // closes.
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  ASSERT_EQ(1u, m_kernel.mails.size());
  EXPECT_EQ("me", m_kernel.mails[0].strSender.Std());
  EXPECT_EQ("EEmailTellAFriendDefault", m_kernel.mails[0].strTemplate.Std());
  EXPECT_NE(std::string::npos, m_kernel.mails[0].strParameters.Std().find("to=bob@example.org;body=Hi,<BR>call me on "))
      << m_kernel.mails[0].strParameters.Std();
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ImportWizard, MessengerContactsWithoutInvitation) {
  CMessengerStandIn standIn("ann@example.org:Ann|bob@example.org:Bob|dee@example.org:Dee");
  ASSERT_TRUE(standIn.m_bDone);
  m_kernel.users = {{"ann@example.org", "ann"}, {"dee@example.org", "dee"}};
  CContactReaderThread reader;
  reader.Start(m_host.GetReportWindow(), CTestHost::kMessengerReport);
  ASSERT_TRUE(WaitForList());
  reader.Stop();
  EXPECT_EQ((TTexts{"Ann <ann@example.org>|0|1", "Bob <bob@example.org>|2|1", "Dee <dee@example.org>|0|1"}), Items());

  // Dee is left out; only Ann is added.
  SetCheck("Dee <dee@example.org>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->MessagePage()); }));
  EXPECT_EQ((TTexts{"1:ann"}), Added());

  // "< Back" returns to the list; with the send box cleared "Next >" on
  // the message page closes the wizard without mailing anybody.
  Press(IDC_IMPORT_BACK);
  EXPECT_TRUE(Visible(m_pWizard->ListPage()));
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->MessagePage()); }));
  ::CheckDlgButton(m_pWizard->MessagePage().m_hWnd, IDC_IMPORT_SEND, BST_UNCHECKED);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_TRUE(m_kernel.mails.empty());
  EXPECT_EQ((TTexts{"1:ann"}), Added());
}

TEST_F(ImportWizard, SkypeFriendsAddedAndInvitedByChat) {
  CSkypeStandIn standIn("attach", "8|ONLINE|0|alice:ONLINE:Alice A|home:SKYPEOUT:Home|bob:OFFLINE:Bob");
  ASSERT_TRUE(standIn.m_bStarted);
  m_pWizard->Open(eImportSkype);
  ASSERT_TRUE(Visible(m_pWizard->InfoPage()));
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  EXPECT_EQ((TTexts{"Alice A <alice>|4|1", "Bob <bob>|4|1", "Home <home>|3|1"}), Items());

  // Bob gets no chat message.
  SetCheck("Bob <bob>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->MessagePage()); }));
  EXPECT_EQ((TTexts{"2:Home home/0"}), Added());

  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  // The chat invitation goes to Alice alone, in the language "en".
  ASSERT_TRUE(testkit::PumpMessagesUntil([] {
    char szTitle[1024] = {};
    GetWindowTextA(FindWindowA("PhonaroSkypeStandIn", nullptr), szTitle, sizeof szTitle);
    return std::string(szTitle).find("MESSAGE alice Hi! Have you heard about") != std::string::npos;
  }));
  char szTitle[1024] = {};
  GetWindowTextA(FindWindowA("PhonaroSkypeStandIn", nullptr), szTitle, sizeof szTitle);
  EXPECT_EQ(std::string::npos, std::string(szTitle).find("bob"));
  EXPECT_NE(std::string::npos, std::string(szTitle).find("download.asp?lang=en&username=me\r\n")) << szTitle;
}

TEST_F(ImportWizard, PhonebookPickerDeliversOneNumber) {
  CContact ann;
  ann.Clear();
  ann.m_strUserName = "ann";
  ann.m_strFirstName = "Ann";
  ann.m_astrNumbers[0] = "+31 20 555";
  ann.m_anNumberTypes[0] = eNumberHome;
  ann.m_astrNumbers[1] = "+316 555";
  ann.m_anNumberTypes[1] = eNumberMobile;
  m_kernel.contacts.push_back(ann);

  struct TTarget {
    static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
      if (nMessage == WM_APP + 4) {
        std::unique_ptr<CString> pText(reinterpret_cast<CString*>(lParam));
        SetWindowTextA(hWnd, *pText);
        return 0;
      }
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
    }
  };
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = &TTarget::Proc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "ImportWizardTestTarget";
  RegisterClassA(&windowClass);
  const HWND hTarget = CreateWindowA("ImportWizardTestTarget", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
  m_pWizard->SetDirectCallPageTarget(hTarget, WM_APP + 4);
  m_pWizard->Open(eImportPhonebook);
  m_pWizard->FillPhonebookNumbers();
  m_pWizard->ShowCentered();
  EXPECT_EQ((TTexts{"Ann <+3120555>|7|0", "Ann <+316555>|8|0"}), Items());

  // A click on an item's text leaves that item alone checked.
  SetCheck("Ann <+3120555>", true);
  CListCtrl& list = m_pWizard->ListPage().List();
  const int nMobile = m_pWizard->ListPage().FindItem("Ann <+316555>");
  NMITEMACTIVATE click = {};
  click.hdr.hwndFrom = list.m_hWnd;
  click.hdr.idFrom = IDC_IMPORT_LIST;
  click.hdr.code = NM_CLICK;
  click.iItem = nMobile;
  click.ptAction.x = 60;
  m_pWizard->ListPage().SendMessage(WM_NOTIFY, IDC_IMPORT_LIST, reinterpret_cast<LPARAM>(&click));
  EXPECT_EQ((TTexts{"Ann <+3120555>|7|0", "Ann <+316555>|8|1"}), Items());

  Press(IDC_IMPORT_NEXT);
  char szText[256] = {};
  GetWindowTextA(hTarget, szText, sizeof szText);
  EXPECT_STREQ("+316555", szText);
  EXPECT_TRUE(WaitUntilClosed());
  DestroyWindow(hTarget);
}

}  // namespace
