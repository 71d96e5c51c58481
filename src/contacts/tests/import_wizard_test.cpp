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
  uint32_t nMailResult = 1;
  bool bAnswerAdds = true;
  std::vector<uint32_t> cancelled;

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
    if (bAnswerAdds) PostMessageA(hWnd, nMessage, WPARAM(nRequestId << 16), LPARAM(Answer(1)));
    return true;
  }
  bool IsRequestPending(uint32_t nRequestId) override { return !bAnswerAdds && nRequestId == m_nLastId; }
  bool CancelRequest(uint32_t nRequestId) override {
    cancelled.push_back(nRequestId);
    return true;
  }
  bool SendMailRequest(HWND hWnd, UINT nMessage, const TSignalingValues::IEMailRequestV1& request) override {
    mails.push_back(request);
    PostMessageA(hWnd, nMessage, 0, LPARAM(Answer(nMailResult)));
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

  CTestHost() : m_hWnd(CreateMessageWindow("ImportWizardTestHost", &CTestHost::Proc, this)) {}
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
  WPARAM m_wLastSkypeResult = 0;
  HWND m_hWnd;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CTestHost*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    const auto* pLines = reinterpret_cast<const CStringArray*>(lParam);
    if (pThis && pThis->m_pWizard && pLines) {
      switch (nMessage) {
        case CImportContactsDlg::kSkypeReport:
          ++pThis->m_nReports;
          pThis->m_wLastSkypeResult = wParam;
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
    services.fnGetProfileInt = [this](const CString& strKey, int nDefault) {
      auto it = m_profile.find(strKey.Std());
      return it == m_profile.end() ? nDefault : it->second;
    };
    services.fnWriteProfileInt = [this](const CString& strKey, int nValue) { m_profile[strKey.Std()] = nValue; };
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
  // The wizard shows the contacts it read, nothing searched yet.
  bool WaitForReview() {
    return testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->ListPage()) && m_pWizard->IsReviewing(); });
  }
  // The wizard shows its list page with the search over.
  bool WaitForList() {
    return testkit::PumpMessagesUntil([this] {
      return Visible(m_pWizard->ListPage()) && !m_pWizard->ListPage().m_bSearching && Enabled(IDC_IMPORT_NEXT);
    });
  }
  bool WaitForMessagePage() {
    return testkit::PumpMessagesUntil([this] { return Visible(m_pWizard->MessagePage()); });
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
  std::map<std::string, int> m_profile;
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
                          "Dan;;;;;+3130;;;;+3160|"
                          "Eve;;;;eve@example.org|"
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

  // "Next >" reads the mail program and shows what it read, before any
  // address goes to the server. An address line keeps a blank where its
  // name mark stood; a contact with numbers is listed as "name<value>",
  // one item per value.
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForReview());
  EXPECT_EQ(1, m_host.m_nReports);
  EXPECT_TRUE(m_kernel.searched.empty());
  EXPECT_EQ((TTexts{" Bob<bob@example.org>|6|1", " Cy<cy@example.org>|6|1", " Eve<eve@example.org>|6|1",
                    "Acme<+3120>|5|1", "Ann Lee<+316>|5|1", "Ann Lee<ann@example.org>|6|1", "Dan1<+3160>|5|1",
                    "Dan<+3130>|5|1"}),
            Items());

  // Eve's address stays private: the rest is searched and the list shows
  // what was found, before anything is added.
  SetCheck(" Eve<eve@example.org>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  EXPECT_EQ((TTexts{"ann@example.org", "bob@example.org", "cy@example.org"}), m_kernel.searched);
  EXPECT_TRUE(m_kernel.added.empty());
  EXPECT_EQ((TTexts{" Bob<bob@example.org>|6|1", " Cy<cy@example.org>|1|0", "Acme<+3120>|5|1", "Ann Lee<+316>|5|1",
                    "Ann Lee<ann@example.org>|0|1", "Dan1<+3160>|5|1", "Dan<+3130>|5|1"}),
            Items());

  // The user leaves Ann's mobile number out.
  SetCheck("Ann Lee<+316>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForMessagePage());
  // Dan's two numbers go in one request.
  EXPECT_EQ((TTexts{"2:Acme +3120/1", "1:annlee", "2:Dan +3130/1 +3160/3"}), Added());
  // The page's title is drawn bold, its explanation in the normal weight.
  const auto* pTitle = dynamic_cast<CStaticAdvanced*>(
      CWnd::FromHandlePermanent(::GetDlgItem(m_pWizard->MessagePage().m_hWnd, IDC_IMPORT_MESSAGE_TITLE)));
  const auto* pExplanation = dynamic_cast<CStaticAdvanced*>(
      CWnd::FromHandlePermanent(::GetDlgItem(m_pWizard->MessagePage().m_hWnd, IDC_IMPORT_MESSAGE_EXPLANATION)));
  ASSERT_TRUE(pTitle && pExplanation);
  EXPECT_EQ(FW_BOLD, pTitle->GetLogFont().lfWeight);
  EXPECT_NE(FW_BOLD, pExplanation->GetLogFont().lfWeight);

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
  ASSERT_TRUE(WaitForReview());
  reader.Stop();
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  EXPECT_EQ((TTexts{"Ann <ann@example.org>|0|1", "Bob <bob@example.org>|2|1", "Dee <dee@example.org>|0|1"}), Items());

  // Dee is left out; only Ann is added.
  SetCheck("Dee <dee@example.org>", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForMessagePage());
  EXPECT_EQ((TTexts{"1:ann"}), Added());

  // "< Back" returns to the list; with the send box cleared "Next >" on
  // the message page closes the wizard without mailing anybody.
  Press(IDC_IMPORT_BACK);
  EXPECT_TRUE(Visible(m_pWizard->ListPage()));
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForMessagePage());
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
  ASSERT_TRUE(WaitForMessagePage());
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
  const HWND hTarget = CreateMessageWindow("ImportWizardTestTarget", &TTarget::Proc, nullptr);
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

// A contact added through the add-contact dialog while the SMS picker
// shows joins the list with its box set and goes to the page with the
// recipients the user sets afterwards; a refused add changes nothing.
TEST_F(ImportWizard, SmsPickerTakesTheAddedContactChecked) {
  CContact ann;
  ann.Clear();
  ann.m_strUserName = "ann";
  ann.m_strFirstName = "Ann";
  ann.m_astrNumbers[0] = "+316555";
  ann.m_anNumberTypes[0] = eNumberMobile;
  m_kernel.contacts.push_back(ann);

  struct TTarget {
    static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
      if (nMessage == WM_APP + 3) {
        std::unique_ptr<CString> pText(reinterpret_cast<CString*>(lParam));
        SetWindowTextA(hWnd, *pText);
        return 0;
      }
      return DefWindowProcA(hWnd, nMessage, wParam, lParam);
    }
  };
  const HWND hTarget = CreateMessageWindow("ImportWizardSmsTarget", &TTarget::Proc, nullptr);
  m_pWizard->Open(eImportSmsPicker);
  m_pWizard->SetSmsPageTarget(hTarget, WM_APP + 3);
  m_pWizard->FillSmsRecipients(CString(), CString(), true);
  m_pWizard->ShowCentered();
  EXPECT_EQ((TTexts{"Ann <+316555>|8|0"}), Items());

  auto answer = [](uint32_t nResult, const char* pszUser, const char* pszMobile) {
    CVoipSignalingMessageV2 reply;
    reply.m_ieResultV1.nCode = nResult;
    reply.SetPresent(CVoipSignalingMessageV2::eResultV1);
    reply.m_ieUsernameV1.strText = pszUser;
    reply.SetPresent(CVoipSignalingMessageV2::eUsernameV1);
    reply.m_iePhoneNrInfoV1.aNumbers[0] = {eNumberMobile, pszMobile};
    reply.SetPresent(CVoipSignalingMessageV2::ePhoneNrInfoV1);
    return reply;
  };
  m_pWizard->OfferAddedContact(answer(2, "cees", "+316999"));
  m_pWizard->OfferAddedContact(answer(1, "bob", "+316 777"));
  // The same number again adds no second item.
  m_pWizard->OfferAddedContact(answer(1, "bob", "+316777"));
  EXPECT_EQ((TTexts{"bob <+316777>|8|1", "Ann <+316555>|8|0"}), Items());

  SetCheck("Ann <+316555>", true);
  Press(IDC_IMPORT_NEXT);
  char szText[256] = {};
  GetWindowTextA(hTarget, szText, sizeof szText);
  EXPECT_STREQ("bob <+316777>;Ann <+316555>", szText);
  EXPECT_TRUE(WaitUntilClosed());
  DestroyWindow(hTarget);
}

TEST_F(ImportWizard, ReceivedContactsAreAddedWithTheAuthorisationMessage) {
  CContact sender;
  sender.Clear();
  sender.m_strUserName = "sam";
  sender.m_strDisplayName = "Sam <a href=\"x:\">&";
  m_pWizard->Open(eImportReceived);
  m_pWizard->ShowReceivedHeader(sender);
  // The sender's names show as typed: they add no markup or link.
  CString header;
  m_pWizard->ListPage().GetDlgItemText(IDC_IMPORT_HEADER, header);
  EXPECT_EQ(0u, header.Std().rfind("<b>Sam &lt;a href=&quot;x:&quot;&gt;&amp; (sam)</b> has sent you", 0)) << header.Std();
  CContact offered[3];
  const char* const apszNames[] = {"zed", "yan", "Pat"};
  for (int i = 0; i < 3; ++i) {
    offered[i].Clear();
    offered[i].m_eKind = i == 2 ? eContactPhone : eContactUser;
    offered[i].m_strUserName = apszNames[i];
  }
  offered[2].m_astrNumbers[0] = "+3140";
  for (CContact& contact : offered) ASSERT_TRUE(m_pWizard->AddToImportTable(contact, true));
  m_pWizard->ShowCentered();
  EXPECT_EQ((TTexts{"Pat|5|1", "yan|0|1", "zed|0|1"}), Items());

  // Yan is declined; the phone contact is added at once, the user after
  // the message page with its text as the request.
  SetCheck("yan", false);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(Visible(m_pWizard->MessagePage()));
  EXPECT_EQ((TTexts{"2:Pat +3140/0"}), Added());
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  ASSERT_EQ(2u, m_kernel.added.size());
  EXPECT_EQ("1:zed", Added()[1]);
  EXPECT_EQ("Please allow me to see when you are online.", m_kernel.added[1].m_strApprovalText.Std());
  EXPECT_TRUE(testkit::PumpMessagesUntil([] { return true; }));
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(ImportWizard, ASecondReceivedListJoinsTheFirstAndAUserOnOfferKeepsItsName) {
  auto user = [](const char* pszName) {
    CContact contact;
    contact.Clear();
    contact.m_eKind = eContactUser;
    contact.m_strUserName = pszName;
    return contact;
  };
  m_pWizard->Open(eImportReceived);
  CContact zed = user("zed");
  ASSERT_TRUE(m_pWizard->AddToImportTable(zed, true));
  m_pWizard->ShowCentered();

  // The next list, while the first shows, repeats zed and brings amy.
  m_pWizard->Open(eImportReceived);
  CContact again = user("zed");
  CContact amy = user("amy");
  EXPECT_FALSE(m_pWizard->AddToImportTable(again, true));
  EXPECT_EQ("zed", again.m_strUserName.Std());
  EXPECT_TRUE(m_pWizard->AddToImportTable(amy, true));
  EXPECT_EQ((TTexts{"amy|0|1", "zed|0|1"}), Items());

  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(Visible(m_pWizard->MessagePage()));
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  EXPECT_EQ((TTexts{"1:amy", "1:zed"}), Added());
}

TEST_F(ImportWizard, ContactFileUsersAreAddedWithoutAWindow) {
  m_kernel.users = {{"ann@example.org", "ann"}, {"cy@example.org", "cy"}};
  CContact cy;
  cy.Clear();
  cy.m_strUserName = "cy";
  m_kernel.contacts.push_back(cy);
  m_pWizard->Open(eImportContactFile);
  CStringArray lines;
  for (const char* pszLine : {"ann@example.org", "not an address", "cy@example.org", "bob@example.org"})
    lines.Add(pszLine);
  m_pWizard->OnContactsFound(lines);
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return m_kernel.searched.size() == 3; }));
  EXPECT_EQ((TTexts{"ann@example.org", "cy@example.org", "bob@example.org"}), m_kernel.searched);
  // Cy is a contact already.
  EXPECT_EQ((TTexts{"1:ann"}), Added());
  EXPECT_FALSE(m_pWizard->IsWindowVisible());
}

TEST_F(ImportWizard, TellAFriendReportsAServerErrorAndMailsOnlyTheNewAddress) {
  m_kernel.nMailResult = 7;
  m_pWizard->SetInviteAddress("old@example.org");
  m_pWizard->Open(eImportTellAddress);
  ASSERT_TRUE(Visible(m_pWizard->MessagePage()));
  Press(IDC_IMPORT_NEXT);
  // The answer ends the busy box with the reason; the page stays.
  EXPECT_EQ((TTexts{"You are not logged on, please (re)logon."}), m_messages);
  EXPECT_TRUE(Visible(m_pWizard->MessagePage()));
  CString text;
  m_pWizard->MessagePage().GetDlgItemText(IDC_IMPORT_MESSAGE, text);
  EXPECT_EQ("Hi,\r\ncall me on Phonaro.", text.Std());

  m_kernel.nMailResult = 1;
  m_pWizard->Hide();
  m_kernel.mails.clear();
  m_pWizard->SetInviteAddress("new@example.org");
  m_pWizard->Open(eImportTellAddress);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitUntilClosed());
  ASSERT_EQ(1u, m_kernel.mails.size());
  EXPECT_NE(std::string::npos, m_kernel.mails[0].strParameters.Std().find("to=new@example.org;"));
}

TEST_F(ImportWizard, MessengerContactsInTheBackgroundAreOfferedOncePerAccountAndChosenByTheUser) {
  m_kernel.users = {{"ann@example.org", "ann"}};
  CStringArray lines;
  lines.Add("Ann <ann@example.org>");
  lines.Add("Bob <bob@example.org>");

  // Even the automatic mode shows the contacts and adds only what the user
  // chooses.
  m_pWizard->Open(eImportMessengerAuto);
  EXPECT_FALSE(m_pWizard->IsWindowVisible());
  m_pWizard->OnContactsFound(lines);
  ASSERT_TRUE(WaitForReview());
  EXPECT_TRUE(m_kernel.searched.empty());
  EXPECT_EQ(1, m_profile["DoNotImportMsnContactsAgain_me"]);
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  EXPECT_EQ((TTexts{"Ann <ann@example.org>|0|1", "Bob <bob@example.org>|2|1"}), Items());
  EXPECT_TRUE(m_kernel.added.empty());
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForMessagePage());
  EXPECT_EQ((TTexts{"1:ann"}), Added());
  Press(IDCANCEL);
  ASSERT_TRUE(WaitUntilClosed());

  // The background check of the same account is not offered again ...
  m_pWizard->Open(eImportMessengerCheck);
  m_pWizard->OnContactsFound(lines);
  EXPECT_FALSE(m_pWizard->IsWindowVisible());
  // (Its close, posted to itself, is handled before the next opening.)
  testkit::PumpMessagesUntil([] { return true; });
  // ... but an account without the mark is.
  m_profile.clear();
  m_pWizard->Open(eImportMessengerCheck);
  m_pWizard->OnContactsFound(lines);
  ASSERT_TRUE(WaitForReview());
  EXPECT_EQ(2u, m_kernel.searched.size());
}

TEST_F(ImportWizard, AnUnansweredAddEndsOnTheMessagePage) {
  m_kernel.users = {{"ann@example.org", "ann"}};
  m_kernel.bAnswerAdds = false;
  CStringArray lines;
  lines.Add("Ann <ann@example.org>");
  m_pWizard->Open(eImportMessenger);
  m_pWizard->OnContactsFound(lines);
  ASSERT_TRUE(WaitForReview());
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForList());
  // The add's time-out cancels the request and ends the adding on the
  // message page, although nobody is left to invite.
  Press(IDC_IMPORT_NEXT);
  ASSERT_TRUE(WaitForMessagePage());
  EXPECT_EQ((TTexts{"1:ann"}), Added());
  EXPECT_EQ(1u, m_kernel.cancelled.size());
}

TEST_F(ImportWizard, CancelStopsTheSkypeReading) {
  // The stand-in never attaches: the reading waits until it is cancelled.
  CSkypeStandIn standIn("silent", "8|ONLINE|0|alice:ONLINE:Alice");
  ASSERT_TRUE(standIn.m_bStarted);
  m_pWizard->Open(eImportSkype);
  Press(IDC_IMPORT_NEXT);
  EXPECT_FALSE(Enabled(IDC_IMPORT_NEXT));
  Press(IDCANCEL);
  EXPECT_FALSE(m_pWizard->IsWindowVisible());
  ASSERT_TRUE(testkit::PumpMessagesUntil([this] { return m_host.m_nReports == 1; }));
  EXPECT_EQ(WPARAM(CSkypeConversation::resStopRequest), m_host.m_wLastSkypeResult);
}

}  // namespace
