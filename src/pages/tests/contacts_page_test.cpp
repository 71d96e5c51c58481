// The contacts page: rows follow the stores as the main window reports
// them; selecting a contact puts its destination into the dial box, a
// group clears it; opening a group is remembered at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pages/contacts_page.h"
#include "pages/tests/pages_window_test.h"
#include "records/testing/memory_user_files.h"
#include "testkit/uiscript.h"
#include "ui/gdiimage.h"

namespace {

using pagestest::Pump;

// Runs the real page in a real frame window, with its services answered from maps that the tests
// fill: m_contacts, m_groups and m_mostUsed. Calls that would change something or open a window
// only add a line to m_log, so a test reads the page's decisions, and their order, from that log.
// Rows do not follow the maps by themselves; a test changes a map and then calls the matching
// Update method.
class ContactsPage : public testing::Test, protected Zel::Calls::CMemoryUserFiles {
 protected:
  // services is a local that is handed over when the page is constructed, so each callback has to
  // be assigned before that. A failed ASSERT in here makes gtest skip the test's body, so the
  // tests can rely on m_pPage being created.
  void SetUp() override {
    ASSERT_TRUE(m_frame.Open("Contacts", 320, 380));
    TContactsPageServices services;
    // The kind is ignored and the user name alone is the key, so two contacts of different kinds
    // cannot share a name in these tests.
    services.fnGetContact = [this](const CString& strUser, int32_t, CContact& contact) {
      auto it = m_contacts.find(strUser.Std());
      if (it == m_contacts.end()) return false;
      contact = it->second;
      return true;
    };
    services.fnGetGroup = [this](int32_t nId, int32_t& nParent, CString& strName) {
      auto it = m_groups.find(nId);
      if (it == m_groups.end()) return false;
      nParent = it->second.first;
      strName = it->second.second.c_str();
      return true;
    };
    services.fnOpenAddContactDialog = [this](uint64_t nMask) { m_log.push_back("add " + std::to_string(nMask)); };
    // Logs the question before giving the answer, so that the log shows whether the page asked
    // first and acted afterwards.
    services.fnAskYesNo = [this](const CString& strQuestion) {
      m_log.push_back("ask " + strQuestion.Std());
      return m_bAnswerYes;
    };
    // Only logged: the contact stays in m_contacts and its row in the list, which is why a test
    // can select and delete the same contact twice.
    services.fnDeleteContact = [this](const CString& strUser, int32_t) { m_log.push_back("delete " + strUser.Std()); };
    services.fnDeleteGroup = [this](int32_t nId) { m_log.push_back("delete group " + std::to_string(nId)); };
    services.fnSetContactGroups = [this](const CContact& contact) {
      m_log.push_back("groups " + contact.m_strUserName.Std() + " " + std::to_string(contact.m_nGroupId));
    };
    services.fnModifyGroup = [this](int32_t nId, int32_t nParent, const CString& strName) {
      m_log.push_back("group " + std::to_string(nId) + " " + std::to_string(nParent) + " " + strName.Std());
    };
    // Groups 3, 4 and 5 are remembered as open; a group such as 6 is not.
    services.fnOpenGroups = [] { return CString(";3;4;5;"); };
    services.fnSetOpenGroups = [this](const CString& strText) { m_log.push_back("open " + strText.Std()); };
    services.fnSetDialText = [this](const CString& strText) { m_log.push_back("dial " + strText.Std()); };
    services.fnClearDialText = [this] { m_log.push_back("clear"); };
    services.fnStartCall = [this](int nType, const CString& strTo, bool bPhoneToPhone) {
      m_log.push_back("call " + std::to_string(nType) + " " + strTo.Std() + (bPhoneToPhone ? " p2p" : ""));
    };
    // The first 20 characters are enough to tell the messages apart and keep the expected lines
    // short.
    services.fnShowMessage = [this](const CString& strText) { m_log.push_back("box " + strText.Left(20).Std()); };
    services.fnOpenSmsPage = [this](const CString& strNumber, const CString& strUser, int32_t) {
      m_log.push_back("sms " + strNumber.Std() + " " + strUser.Std());
    };
    services.fnOwnCountry = [] { return int32_t(276); };
    // The key is the destination, a slash and the type, such as "+4930999/0". The country has to
    // be the one that fnOwnCountry gives.
    services.fnLookupMostUsed = [this](const CString& strTo, int32_t nCountry, int32_t nType, TMostUsedEntry& entry) {
      EXPECT_EQ(276, nCountry);
      auto it = m_mostUsed.find(strTo.Std() + "/" + std::to_string(nType));
      if (it == m_mostUsed.end()) return false;
      entry = it->second;
      return true;
    };
    // Compares only the first number of each contact. The map is sorted by user name, so if two
    // contacts shared a number the alphabetically first would be taken.
    services.fnFindContactByNumber = [this](const CString& strNumber, int32_t, CString& strUser, int32_t& nKind) {
      for (const auto& named : m_contacts)
        if (named.second.m_astrNumbers[0] == strNumber) {
          strUser = named.second.m_strUserName;
          nKind = named.second.m_eKind;
          return true;
        }
      return false;
    };
    // The window and message for the answer are dropped here; AddGroupAnswers sends the answer
    // message itself.
    services.fnAddGroup = [this](HWND, UINT, int32_t nParent, const CString& strName) {
      m_log.push_back("new group " + std::to_string(nParent) + " " + strName.Std());
    };
    // Reports success without touching m_mostUsed, so a row that disappears afterwards was removed
    // by the page and not by a changed store.
    services.fnRemoveMostUsed = [this](const CString& strTo, int32_t, int32_t nType) {
      m_log.push_back("unused " + strTo.Std() + " " + std::to_string(nType));
      return true;
    };
    services.fnClearMostUsed = [this] {
      m_log.push_back("unused all");
      return true;
    };
    services.fnModifyContact = [this](const CString& strOld, const CContact& contact) {
      m_log.push_back("modify " + strOld.Std() + " as " + contact.m_strUserName.Std() + ": " +
                      contact.m_strFirstName.Std() + "/" + contact.m_strLastName.Std() + "/" + contact.m_strCompany.Std());
    };
    services.fnListSeparator = [] { return CString(";"); };
    services.fnIsLoggedOn = [this] { return m_bLoggedOn; };
    services.fnShowProfile = [this](const CContact& contact) { m_log.push_back("profile " + contact.m_strUserName.Std()); };
    services.fnShowModifyContact = [this](const CContact& contact) {
      m_log.push_back("modify dialog " + contact.m_strUserName.Std());
    };
    services.fnShowMessageHistory = [this](const CString& strUser) { m_log.push_back("history " + strUser.Std()); };
    services.fnShowSendContacts = [this](const CString& strUser) { m_log.push_back("send contacts " + strUser.Std()); };
    services.fnAskCardNumber = [this] { return CString(m_strCardNumber.c_str()); };
    // Each text is put in brackets, empty ones too, so the expected line also pins down the
    // position of each field on the card.
    services.fnSendCard = [this](const CString& strNumber, const CVoipSignalingMessageV2::IESmsVcardV1& card) {
      std::string strLine = "card to " + strNumber.Std() + ":";
      for (const CString& strText : card.astrTexts) strLine += " [" + strText.Std() + "]";
      m_log.push_back(strLine);
    };
    Zel::Calls::TUserFileServices files = Services();
    files.strLegacyHistoryFolder = "root";
    m_pSpeedDial = std::make_unique<CSpeedDialList>(files);
    m_pSpeedDial->Load("me");
    // m_pSpeedDial keeps ownership; the services carry just a plain pointer to the list, which the
    // tests also read directly.
    services.pSpeedDial = m_pSpeedDial.get();
    // Answers true even for an empty slot, so an empty text reaches the page as a choice made and
    // not as a cancelled question.
    services.fnAskSpeedDial = [this](const CString&, const CString&, int32_t, CString& strSlot) {
      strSlot = m_strChosenSlot.c_str();
      return true;
    };
    // bob's picture is the history's incoming-call disc.
    services.fnLoadDisplayPicture = [](const CString& strUser, CGdiImage& picture) {
      return strUser == "bob" && picture.LoadFromResource(902, "PNG");
    };
    services.fnIsChargeInfoEnabled = [this] { return m_bPrices; };
    // Ids count up from 1, so m_nLastRequest is the id of the newest request; the tests build
    // their replies from it.
    services.fnRequestChargeInfo = [this](HWND, UINT, uint32_t& nRequestId, int32_t nKind, const CString& strNumber) {
      nRequestId = ++m_nLastRequest;
      m_log.push_back("price " + std::to_string(nKind) + " " + strNumber.Std());
    };
    services.fnCancelRequest = [this](uint32_t nRequestId) { m_log.push_back("done " + std::to_string(nRequestId)); };
    // Amounts are in millionths of the currency unit: 20000 / 1e6 is shown as "EUR 0.02".
    services.fnFormatMoney = [](int64_t nAmount) {
      CString strAmount;
      strAmount.Format("EUR %.2f", double(nAmount) / 1e6);
      return strAmount;
    };
    m_pPage = std::make_unique<CChildDlgContacts>(TPageServices(), services);
    ASSERT_TRUE(m_pPage->Create(164, &m_frame));
    m_pPage->ShowWindow(SW_SHOW);
    Pump();
  }
  // Fills the store only; the row appears once UpdateContact is called for the same name. The kind
  // is a telephone-number contact, and adding a name again replaces the earlier contact.
  void AddContact(const char* pszUser, const char* pszNumber, uint64_t nGroups) {
    CContact contact;
    contact.m_strUserName = pszUser;
    contact.m_eKind = eContactPhone;
    contact.m_nGroupId = nGroups;
    contact.m_astrNumbers[0] = pszNumber;
    contact.m_anNumberTypes[0] = 3;
    m_contacts[pszUser] = contact;
  }

  // Declared before m_pPage because members are destroyed in reverse order: the page goes before
  // the frame that is its parent.
  pagestest::CRecordingFrame m_frame;
  std::unique_ptr<CChildDlgContacts> m_pPage;
  std::map<std::string, CContact> m_contacts;
  std::vector<std::string> m_log;
  // The log without the dial box's changes that selecting rows makes.
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const std::string& strLine : m_log)
      if (strLine.rfind("dial ", 0) != 0 && strLine != "clear") commands.push_back(strLine);
    return commands;
  }
  std::unique_ptr<CSpeedDialList> m_pSpeedDial;
  std::string m_strChosenSlot;
  std::map<std::string, TMostUsedEntry> m_mostUsed;
  // Group id to parent id and name; parent 0 is the top level.
  std::map<int32_t, std::pair<int32_t, std::string>> m_groups = {{3, {0, "Friends"}}};
  bool m_bAnswerYes = true;  // by "destination/type"
  bool m_bLoggedOn = true;
  std::string m_strCardNumber = "+4917";
  bool m_bPrices = true;
  uint32_t m_nLastRequest = 0;
};

TEST_F(ContactsPage, RowsFollowTheStoresAndSelectionFillsTheDialBox) {
  bool bAdded = false;
  m_pPage->UpdateGroup(3, &bAdded);
  EXPECT_TRUE(bAdded);
  // bAdded is still true from group 3, so the check below shows that the call resets it even when
  // the group is not found.
  m_pPage->UpdateGroup(9, &bAdded);  // no such group
  EXPECT_FALSE(bAdded);
  AddContact("ann", "+4930", uint64_t(1) << 3);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone, &bAdded);
  EXPECT_TRUE(bAdded);
  m_pPage->UpdateContact(nullptr, "nobody", eContactPhone, &bAdded);
  EXPECT_FALSE(bAdded);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  CContactListModel::TItem* pGroup = nullptr;
  ASSERT_TRUE(model.FindGroupItem(3, pGroup));
  EXPECT_EQ(pGroup, model.GetParentItem(pAnn));
  // Open because fnOpenGroups lists 3; the test itself never expands the group.
  EXPECT_TRUE(pGroup->bOpen);  // remembered open
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contacts_page");
  // A click on the contact's row selects it: its number goes to the dial box.
  const TListRect rcAnn = model.GetItemRect(pAnn);
  // The click is only posted, so nothing is selected until Pump has let the list handle it.
  testkit::PostClick(m_pPage->GetList().GetSafeHwnd(), rcAnn.left + 40, rcAnn.top + 5);
  Pump();
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ("dial +4930", m_log.back());
  m_pPage->RemoveContact("ann", eContactPhone);
  EXPECT_FALSE(model.FindContactItem("ann", eContactPhone, pAnn));
  m_pPage->RemoveAll();
  EXPECT_FALSE(model.FindGroupItem(3, pGroup));
}

// The pointer moved onto the point of the list.
void Hover(HWND hList, int x, int y) {
  // Posted like real mouse input; without the Pump after it the page would not have seen the move
  // when the caller checks the log.
  pagestest::PostMouse(hList, WM_MOUSEMOVE, 0, x, y);
  Pump();
}

TEST_F(ContactsPage, ANumberUnderThePointerIsPricedOnceForEachKind) {
  m_pPage->UpdateGroup(3);
  AddContact("ann", "+4930", uint64_t(1) << 3);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  const HWND hList = m_pPage->GetList().GetSafeHwnd();
  const TListRect rcAnn = model.GetItemRect(pAnn);
  model.ExpandItem(pAnn, false, true, true);  // shows the numbers
  Pump();
  ASSERT_TRUE(pAnn->bOpen);
  // Read after the row has been opened and the messages pumped, because a closed row shows no
  // numbers. An empty rectangle would send the moves below to the wrong place.
  const TListRect number = pAnn->arcNumberText[0];
  const TListRect icon = pAnn->arcNumberIcon[0];
  ASSERT_FALSE(number.IsEmpty());
  m_log.clear();
  Hover(hList, number.left + 2, number.top + 3);
  Hover(hList, number.left + 4, number.top + 3);  // the same number: no second request
  Hover(hList, icon.left + 2, icon.top + 3);      // its phone-to-phone icon
  Hover(hList, rcAnn.left + 40, rcAnn.top + 5);   // off the numbers
  Hover(hList, number.left + 2, number.top + 3);  // back: asked again
  // Kind 1 is the number itself and kind 4 its phone-to-phone icon. The requests got the ids 1, 2
  // and 3, so 3 is the pending one from here on. There is no "done" line: moving on to another
  // target does not cancel the older request.
  EXPECT_EQ((std::vector<std::string>{"price 1 +4930", "price 4 +4930", "price 1 +4930"}), Commands());

  // An answer to an older request is dropped; the pending one's gives the
  // price, and the kernel is told the request is done.
  auto reply = [](uint32_t nFee, uint32_t nRate) {
    auto* pReply = new CVoipSignalingMessageV2;
    pReply->m_ieHeaderV2.nMessageType = 134;
    pReply->m_ieResultV1.nCode = 1;
    pReply->SetPresent(CVoipSignalingMessageV2::eResultV1);
    pReply->m_ieChargeInfoV2.llConnectionFee = nFee;
    pReply->m_ieChargeInfoV2.llPricePerMinute = nRate;
    pReply->SetPresent(CVoipSignalingMessageV2::eChargeInfoV2);
    return reinterpret_cast<LPARAM>(pReply);
  };
  m_log.clear();
  // The request id travels in the high word of wParam. This is id 2, already replaced by 3, so the
  // charge text stays empty and no "done" line is logged for it.
  m_pPage->SendMessage(CChildDlgContacts::kChargeInfoReply, WPARAM(m_nLastRequest - 1) << 16, reply(0, 50000));
  EXPECT_TRUE(m_pPage->GetChargeText().IsEmpty());
  m_pPage->SendMessage(CChildDlgContacts::kChargeInfoReply, WPARAM(m_nLastRequest) << 16, reply(0, 20000));
  // Find returning 0 means that the text starts with the price; what follows the slash is left
  // open.
  EXPECT_EQ(0, m_pPage->GetChargeText().Find("EUR 0.02 / ")) << m_pPage->GetChargeText().Std();
  EXPECT_EQ(std::vector<std::string>{"done " + std::to_string(m_nLastRequest)}, Commands());
  // Leaving the number forgets its price.
  Hover(hList, rcAnn.left + 40, rcAnn.top + 5);
  EXPECT_TRUE(m_pPage->GetChargeText().IsEmpty());

  // With the server's prices switched off nothing is asked.
  m_bPrices = false;
  m_log.clear();
  Hover(hList, number.left + 2, number.top + 3);
  EXPECT_TRUE(Commands().empty());
}

// Green pixels in the picture box of an open row (its details block's
// top left, 48 x 48).
int PicturePixels(HWND hList, const TListRect& rcRow) {
  // RDW_UPDATENOW repaints before the call returns; otherwise the pixels read below could still
  // show the row as it was before it opened.
  RedrawWindow(hList, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HDC hDC = GetDC(hList);
  int nGreen = 0;
  // Scans 56 x 56 = 3136 points, so the caller's limit of 300 asks for roughly a tenth of them to
  // be green.
  for (int y = rcRow.top + 18; y < rcRow.top + 18 + 56; ++y)
    for (int x = rcRow.left + 6; x < rcRow.left + 62; ++x) {
      // For a point outside the visible area GetPixel returns CLR_INVALID, whose red part is 255,
      // so such a point is never counted as green.
      const COLORREF colour = GetPixel(hDC, x, y);
      nGreen += GetGValue(colour) > 120 && GetRValue(colour) < 100 && GetBValue(colour) < 100 ? 1 : 0;
    }
  ReleaseDC(hList, hDC);
  return nGreen;
}

TEST_F(ContactsPage, AnOpenUserRowShowsTheUsersDisplayPicture) {
  m_pPage->UpdateGroup(3);
  // Both users are set up alike, and only bob has a picture: eve's row shows that nothing else in
  // the scanned area is green enough to be counted.
  for (const char* pszUser : {"bob", "eve"}) {
    CContact user;
    user.m_strUserName = pszUser;
    user.m_eKind = eContactUser;
    user.m_nGroupId = uint64_t(1) << 3;
    user.m_astrNumbers[0] = "+4930";
    user.m_anNumberTypes[0] = 3;
    m_contacts[pszUser] = user;
    m_pPage->UpdateContact(nullptr, pszUser, eContactUser);
  }
  CContactListModel& model = m_pPage->GetList().Model();
  const HWND hList = m_pPage->GetList().GetSafeHwnd();
  for (const char* pszUser : {"bob", "eve"}) {
    SCOPED_TRACE(pszUser);
    CContactListModel::TItem* pRow = nullptr;
    ASSERT_TRUE(model.FindContactItem(pszUser, eContactUser, pRow));
    model.ExpandItem(pRow, false, true, true);  // the other row closes
    Pump();
    ASSERT_TRUE(pRow->bOpen);
    const int nGreen = PicturePixels(hList, model.GetItemRect(pRow));
    if (std::string(pszUser) == "bob")
      EXPECT_GT(nGreen, 300);
    else
      EXPECT_EQ(0, nGreen);  // no picture stored
  }
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contacts_page_picture");
}

TEST_F(ContactsPage, CallingByKind) {
  CContact user;
  user.m_strUserName = "bob";
  user.m_eKind = eContactUser;
  user.m_eStatus = eStatusOnline;
  m_pPage->CallContact(user, false);
  user.m_eStatus = EUserStatus(8);  // online through SIP
  m_pPage->CallContact(user, false);
  m_pPage->CallContact(user, true);  // phone-to-phone without a number: nothing
  user.m_strUserName = "ECHO123";
  m_pPage->CallContact(user, false);
  CContact phone;
  phone.m_strUserName = "p1";
  phone.m_eKind = eContactPhone;
  phone.m_astrNumbers[0] = "+4930";
  phone.m_anNumberTypes[0] = 2;
  m_pPage->CallContact(phone, true);
  // Five calls but four lines, as the phone-to-phone call without a number is dropped. An online
  // user is called with type 1, one online through SIP and the echo contact with type 3, all by
  // user name. The telephone-number contact is called with type 2 and by its number.
  EXPECT_EQ((std::vector<std::string>{"call 1 bob", "call 3 bob", "call 3 ECHO123", "call 2 +4930 p2p"}), m_log);
  // The row's SMS icon: one mobile number opens the SMS page to it.
  m_log.clear();
  // Ann is only put into the store and gets no row, so the message below has to find her through
  // fnGetContact.
  AddContact("ann", "+49170", 0);
  TContactListKey key = {"ann", eContactPhone};
  // The key is passed by pointer to a local. SendMessage returns only after the page has handled
  // it, so the key outlives its use; a posted message would not guarantee that.
  m_pPage->SendMessage(WM_APP + 0, 0, reinterpret_cast<LPARAM>(&key));
  TContactListKey nobody = {"", eContactPhone};
  m_pPage->SendMessage(WM_APP + 1, 0, reinterpret_cast<LPARAM>(&nobody));  // no user name: no chat
  EXPECT_EQ((std::vector<std::string>{"sms +49170 ann"}), m_log);
}

TEST_F(ContactsPage, MostUsedRowsFollowTheListAndTheStore) {
  CContactListModel& model = m_pPage->GetList().Model();
  m_pPage->ShowMostUsed(true, 10);
  ASSERT_NE(nullptr, model.GetMostUsedGroup());
  EXPECT_TRUE(model.GetMostUsedGroup()->bVisible);
  TMostUsedEntry entry;
  entry.nUseCount = 3;
  m_mostUsed["+4930999/0"] = entry;
  // Type 1 names a user, and no contact "gone" exists, so this entry is found in the most-used
  // store and still gets no row.
  m_mostUsed["gone/1"] = entry;
  AddContact("ann", "+49170", 0);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  // Ann's number under type 0. fnFindContactByNumber leads from it to Ann, so the row is hers and
  // not that of a bare number.
  m_mostUsed["+49170/0"] = entry;
  bool bAdded = false;
  const struct {
    const char* pszDestination;
    int32_t nType;
    bool bAdded;
  } cases[] = {
      {"+4930999", 0, true},    // a number of no contact
      {"+4930999", 0, false},   // refreshed, not added again
      {"unknown", 0, false},    // not in the most-used list
      {"gone", 1, false},       // its contact no longer exists
      {"+49170", 0, true},      // a contact's number
  };
  for (const auto& c : cases) {
    m_pPage->UpdateMostUsed(c.pszDestination, c.nType, &bAdded);
    EXPECT_EQ(c.bAdded, bAdded) << c.pszDestination;
  }
  ASSERT_EQ(2u, model.GetMostUsedGroup()->children.size());
  CContactListModel::TItem* pEntry = nullptr;
  // The entry was reported by its number, yet it is found under Ann's user name and kind: once a
  // number is known to be a contact's, the contact is the row's key.
  ASSERT_TRUE(model.FindMostUsedItem("ann", 276, eContactPhone, pEntry));
  EXPECT_EQ(CString("ann"), model.GetItemUserName(pEntry));
  EXPECT_EQ(3u, pEntry->pData->nCallCount);
  pagestest::SaveScreenshot(m_frame.GetSafeHwnd(), "contacts_page_most_used");
  // Removing the number's entry, then clearing the list.
  CContactListModel::TItem* pNumber = nullptr;
  ASSERT_TRUE(model.FindMostUsedItem("+4930999", 276, 0, pNumber));
  model.SelectItem(pNumber, true, false);
  // Selecting the row has already changed the dial box; clearing the log afterwards leaves only
  // what the two commands below do.
  m_log.clear();
  m_pPage->SendMessage(WM_COMMAND, 33174);
  EXPECT_EQ(1u, model.GetMostUsedGroup()->children.size());
  m_pPage->SendMessage(WM_COMMAND, 33168);
  EXPECT_TRUE(model.GetMostUsedGroup()->children.empty());
  EXPECT_TRUE(model.FindContactItem("ann", eContactPhone, pEntry));  // the contact's own row stays
  EXPECT_EQ((std::vector<std::string>{"unused +4930999 0", "unused all"}), Commands());
}

TEST_F(ContactsPage, AddDeleteAndRegroup) {
  // Groups 3 > 4 > 5 and 6 beside them.
  m_groups[4] = {3, "Work"};
  m_groups[5] = {4, "Team"};
  m_groups[6] = {0, "Other"};
  // Parents come before their children, so each group's parent row exists when the group is added.
  for (int32_t nId : {3, 4, 5, 6}) m_pPage->UpdateGroup(nId);
  AddContact("ann", "+4930", (uint64_t(1) << 4) | (uint64_t(1) << 6));
  AddContact("bob", "+4931", 0);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  m_pPage->UpdateContact(nullptr, "bob", eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  CContactListModel::TItem* pBob = nullptr;
  CContactListModel::TItem* pGroup = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  ASSERT_TRUE(model.FindContactItem("bob", eContactPhone, pBob));
  ASSERT_TRUE(model.FindGroupItem(6, pGroup));
  // Nothing selected: group 0; a contact in group 4: mask 16; a group row: its own.
  m_pPage->OnAddContact();
  model.SelectItem(pAnn, true, false);
  m_pPage->OnAddContact();
  model.SelectItem(pBob, true, false);
  m_pPage->OnAddContact();
  model.SelectItem(pGroup, true, false);
  m_pPage->OnAddContact();
  // The page passes on a mask with one bit. Ann is in groups 4 and 6, but her row sits under 4, so
  // the mask is 1 << 4 = 16; the group row 6 gives 1 << 6 = 64. Without a selection, or for Bob,
  // who is in no group, it is group 0 and the mask 1.
  EXPECT_EQ((std::vector<std::string>{"add 1", "add 16", "add 1", "add 64"}), Commands());
  // The Delete key on a group asks and deletes it; on contacts, each one.
  m_log.clear();
  // Group 6 is still selected from the last step above, so this deletes the group.
  EXPECT_TRUE(m_pPage->DeleteSelection());
  model.SelectItem(pAnn, true, false);
  // The second argument decides about the rest of the selection: true replaces it, false keeps it,
  // so Ann and Bob are both selected now.
  model.SelectItem(pBob, false, false);
  m_bAnswerYes = false;
  EXPECT_TRUE(m_pPage->DeleteSelection());
  m_bAnswerYes = true;
  EXPECT_TRUE(m_pPage->DeleteSelection());
  model.SelectItem(pAnn, true, false);
  m_pPage->SendMessage(WM_COMMAND, 32778);
  const std::string strAskOne = "ask Are you sure you want to delete the selected contact?";
  const std::string strAskMany = "ask Are you sure you want to delete the selected contacts?";
  std::vector<std::string> commands = Commands();
  ASSERT_EQ(8u, commands.size());
  std::sort(commands.begin() + 4, commands.begin() + 6);  // in display order, whichever that is
  EXPECT_EQ((std::vector<std::string>{"ask Are you sure you want to delete the selected group?", "delete group 6",
                                      strAskMany, strAskMany, "delete ann", "delete bob", strAskOne, "delete ann"}),
            commands);
  // Dropping a contact of groups 4 and 6 on group 5 leaves it in group 5
  // only; renaming a group to its own name sends nothing; a group dropped
  // below itself stays where it is.
  m_log.clear();
  TContactListKey ann = {"ann", eContactPhone};
  // Ann's mask was 16 + 64 = 80; dropping her on group 5 replaces it with 1 << 5 = 32 instead of
  // adding to it.
  m_pPage->SendMessage(WM_APP + 5, reinterpret_cast<WPARAM>(&ann), 5);
  const CString strSame = "Work", strNew = "Job";
  m_pPage->SendMessage(WM_APP + 7, 4, reinterpret_cast<LPARAM>(&strSame));
  m_pPage->SendMessage(WM_APP + 7, 4, reinterpret_cast<LPARAM>(&strNew));
  // Going up from 5 leads to 4 and then to 3, the group being moved, so the move would close a
  // circle and is refused.
  m_pPage->SendMessage(WM_APP + 8, 3, 5);  // into its own grandchild
  m_pPage->SendMessage(WM_APP + 8, 4, 4);  // onto itself
  m_pPage->SendMessage(WM_APP + 8, 5, 6);
  m_pPage->SendMessage(WM_APP + 8, 5, 0);  // to the top level
  // fnModifyGroup does not change m_groups, so group 5 is sent as "Team" both times and group 4
  // keeps parent 3 while it is renamed.
  EXPECT_EQ((std::vector<std::string>{"groups ann 32", "group 4 3 Job", "group 5 6 Team", "group 5 0 Team"}), m_log);
  // Names edited in place: a telephone-number contact takes its new full
  // name as key; unchanged or emptied names send nothing.
  m_log.clear();
  // The edited text has one name part on each line, here with an empty line between first and last
  // name.
  const CString strNames = "Ann\r\n\r\nLee", strEmpty = "";
  m_pPage->SendMessage(WM_APP + 4, reinterpret_cast<WPARAM>(&ann), reinterpret_cast<LPARAM>(&strNames));
  m_pPage->SendMessage(WM_APP + 4, reinterpret_cast<WPARAM>(&ann), reinterpret_cast<LPARAM>(&strEmpty));
  // The modification was only logged, so the store is brought up to date by hand; the same text is
  // then no change and must not be sent again.
  m_contacts["ann"].m_strFirstName = "Ann";
  m_contacts["ann"].m_strLastName = "Lee";
  m_pPage->SendMessage(WM_APP + 4, reinterpret_cast<WPARAM>(&ann), reinterpret_cast<LPARAM>(&strNames));
  ASSERT_EQ(1u, m_log.size());
  // The new key after "as" is left open; the first and last name are checked by the next line.
  EXPECT_EQ(0u, m_log[0].find("modify ann as ")) << m_log[0];
  EXPECT_NE(std::string::npos, m_log[0].find(": Ann/Lee/")) << m_log[0];
  // A new group is numbered past its siblings' names; under a selected
  // contact's group it goes into that group.
  m_groups[7] = {0, "New group"};
  m_groups[9] = {0, "new group (1)"};
  // At the top level "New group" and, ignoring case, "New group (1)" are taken, while "New group
  // (2)" belongs to group 3 and does not count, so (2) is free. Under group 4 the only name is
  // "Team", so the plain "New group" will do. None of these three groups has a row: the page has
  // to ask fnGetGroup for the names.
  m_groups[10] = {3, "New group (2)"};
  m_log.clear();
  model.ClearSelection();
  m_pPage->SendMessage(WM_COMMAND, 33147);
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  model.SelectItem(pAnn, true, false);
  m_pPage->SendMessage(WM_COMMAND, 33145);
  EXPECT_EQ((std::vector<std::string>{"new group 0 New group (2)", "new group 4 New group"}), Commands());
}

TEST_F(ContactsPage, CallCommandsOnTheSelectedContact) {
  AddContact("ann", "+4930", 0);
  m_contacts["ann"].m_astrSecondNumbers[1] = "+4940";
  m_contacts["ann"].m_eStatus = EUserStatus(8);  // online through SIP
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  m_pPage->SendMessage(WM_COMMAND, 32793);  // nothing selected
  model.SelectItem(pAnn, true, false);
  m_log.clear();
  for (UINT nId : {32793u, 32794u, 32799u, 32956u}) m_pPage->SendMessage(WM_COMMAND, nId);
  // Four commands but three calls: the one with nothing to call logs nothing. Numbers are called
  // with type 2, and type 3 calls Ann by her user name, which her SIP status makes possible.
  EXPECT_EQ((std::vector<std::string>{"call 2 +4930", "call 2 +4940", "call 3 ann"}), Commands());
}

TEST_F(ContactsPage, SpeedDialSlotMovesBetweenContacts) {
  AddContact("ann", "+4930", 0);
  AddContact("bob", "+4931", 0);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  m_pPage->UpdateContact(nullptr, "bob", eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  CContactListModel::TItem* pBob = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  ASSERT_TRUE(model.FindContactItem("bob", eContactPhone, pBob));
  m_strChosenSlot = "7";
  model.SelectItem(pAnn, true, false);
  m_pPage->SendMessage(WM_COMMAND, 32962);
  EXPECT_EQ(CString("7"), m_pSpeedDial->GetSlotOfContact("ann", eContactPhone));
  // The slot lives in two places, the speed-dial list and the row's data. The test checks both
  // after each step, since an update of only one would leave the list showing a wrong slot.
  EXPECT_EQ(CString("7"), pAnn->pData->strSpeedDial);
  // Bob takes slot 7: Ann's row loses it.
  model.SelectItem(pBob, true, false);
  m_pPage->SendMessage(WM_COMMAND, 32962);
  EXPECT_EQ(CString("7"), m_pSpeedDial->GetSlotOfContact("bob", eContactPhone));
  EXPECT_EQ(CString(), m_pSpeedDial->GetSlotOfContact("ann", eContactPhone));
  EXPECT_EQ(CString(), pAnn->pData->strSpeedDial);
  // A slot the list's file could not keep changes nothing.
  m_strChosenSlot = "7=8";
  m_pPage->SendMessage(WM_COMMAND, 32962);
  EXPECT_EQ(CString("7"), m_pSpeedDial->GetSlotOfContact("bob", eContactPhone));
  EXPECT_EQ(CString("7"), pBob->pData->strSpeedDial);
  // Slots are one whatever their letters' case: "A" after "a" is no change.
  m_strChosenSlot = "a";
  m_pPage->SendMessage(WM_COMMAND, 32962);
  m_strChosenSlot = "A";
  // The slot keeps the spelling it was first given, so both places still say "a".
  m_pPage->SendMessage(WM_COMMAND, 32962);
  EXPECT_EQ(CString("a"), m_pSpeedDial->GetSlotOfContact("bob", eContactPhone));
  EXPECT_EQ(CString("a"), pBob->pData->strSpeedDial);
  // An empty choice frees Bob's slot.
  m_strChosenSlot.clear();
  m_pPage->SendMessage(WM_COMMAND, 32962);
  EXPECT_EQ(CString(), m_pSpeedDial->GetSlotOfContact("bob", eContactPhone));
  EXPECT_EQ(CString(), pBob->pData->strSpeedDial);
}


// The commands that hand the selected contacts to the main window's other
// windows; an SMS to several contacts gets their names and mobile numbers
// joined with the separator the SMS page splits at.
TEST_F(ContactsPage, CommandsHandTheSelectionToOtherWindows) {
  AddContact("ann", "+4930", 0);
  AddContact("bob", "+4931", 0);
  AddContact("cy", "+4932", 0);  // no mobile number
  m_contacts["ann"].m_anNumberTypes[0] = eNumberMobile;
  m_contacts["bob"].m_anNumberTypes[0] = eNumberMobile;
  m_contacts["cy"].m_anNumberTypes[0] = eNumberFax;
  m_contacts["ann"].m_strFirstName = "Ann";
  m_contacts["ann"].m_strCompany = "Acme";
  m_contacts["ann"].m_strEmail = "ann@example.org";
  for (const char* pszUser : {"ann", "bob", "cy"}) m_pPage->UpdateContact(nullptr, pszUser, eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pItems[3] = {};
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pItems[0]));
  ASSERT_TRUE(model.FindContactItem("bob", eContactPhone, pItems[1]));
  ASSERT_TRUE(model.FindContactItem("cy", eContactPhone, pItems[2]));
  // The commands are in the order of the expected log: profile, message history, send contacts,
  // modify dialog, card.
  const UINT kCommands[] = {32922, 33115, 32935, 32779, 33183};
  // Nothing selected: nothing happens.
  for (UINT nId : kCommands) m_pPage->SendMessage(WM_COMMAND, nId);
  m_pPage->SendMessage(WM_COMMAND, 33110);
  EXPECT_TRUE(Commands().empty());
  model.SelectItem(pItems[0], true, false);
  for (UINT nId : kCommands) m_pPage->SendMessage(WM_COMMAND, nId);
  m_bLoggedOn = false;
  // Logged off, the same command gives a message box instead of the modify dialog.
  m_pPage->SendMessage(WM_COMMAND, 32779);
  m_strCardNumber.clear();  // the card's number question cancelled
  m_pPage->SendMessage(WM_COMMAND, 33183);
  // Six lines: five commands while logged on and the message box. The card whose number question
  // came back empty adds none.
  EXPECT_EQ((std::vector<std::string>{"profile ann", "history ann", "send contacts ann", "modify dialog ann",
                                      "card to +4917: [Ann (Acme)] [Acme] [+4930] [] [] [] [] [ann@example.org] [] [] [] []",
                                      "box The client is not lo"}),
            Commands());
  m_log.clear();
  // The second argument is false, so the three rows end up selected together; Ann is still
  // selected from before.
  for (CContactListModel::TItem* pItem : pItems) model.SelectItem(pItem, false, false);
  m_pPage->SendMessage(WM_COMMAND, 33110);
  const std::vector<std::string> commands = Commands();
  ASSERT_EQ(1u, commands.size());
  // Either order of the contacts is accepted, but numbers and names have to be in the same order,
  // because they belong together by position. Cy has only a fax number and is left out of both.
  EXPECT_TRUE(commands[0] == "sms +4930;+4931 ann;bob" || commands[0] == "sms +4931;+4930 bob;ann") << commands[0];
}

// The server's answer to a new group: accepted, its row is selected for
// its name to be edited; refused or unanswered, the reason is shown; the
// answer is freed on every path.
TEST_F(ContactsPage, AddGroupAnswers) {
  m_groups[8] = {3, "New group"};
  m_pPage->UpdateGroup(3);
  m_pPage->UpdateGroup(8);
  // Result codes with the start of the message box each one opens; nullptr means that no box may
  // appear, as for code 99.
  const struct {
    uint32_t nCode;
    const char* pszBox;
  } kAnswers[] = {{4, "box Sorry, there was an "}, {36, "box You have reached/exc"}, {99, nullptr}};
  for (const auto& answer : kAnswers) {
    SCOPED_TRACE(answer.nCode);
    m_log.clear();
    // Allocated anew for each round, because the page deletes the answer it receives.
    auto* pAnswer = new CVoipSignalingMessageV2;
    pAnswer->m_ieResultV1.nCode = answer.nCode;
    m_pPage->SendMessage(WM_APP + 6, WPARAM(7) << 16, reinterpret_cast<LPARAM>(pAnswer));
    EXPECT_EQ(answer.pszBox ? std::vector<std::string>{answer.pszBox} : std::vector<std::string>(), Commands());
  }
  m_log.clear();
  // A nonzero low word of wParam reports a failure without an answer, so lParam is 0 and the page
  // must not read a result from it.
  m_pPage->SendMessage(WM_APP + 6, (WPARAM(7) << 16) | 1, 0);
  EXPECT_EQ(std::vector<std::string>{"box Unable to add group"}, Commands());
  auto* pAccepted = new CVoipSignalingMessageV2;
  pAccepted->m_ieResultV1.nCode = 1;
  // Group 8 already has its row from UpdateGroup above; the answer only names the group whose row
  // is to be selected.
  pAccepted->m_ieContactGroupV1.nId = 8;
  m_pPage->SendMessage(WM_APP + 6, WPARAM(7) << 16, reinterpret_cast<LPARAM>(pAccepted));
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pGroup = nullptr;
  ASSERT_TRUE(model.FindGroupItem(8, pGroup));
  EXPECT_EQ(pGroup, model.GetSelectedItem());
  EXPECT_TRUE(model.IsItemSelected(pGroup));
}

// The top-level texts of the popup menu the page tracks while the message
// is sent; the menu is closed as soon as it has been read.
std::vector<std::string> TrackedMenuTexts(CWnd& page, WPARAM wParam, LPARAM lParam) {
  std::vector<std::string> texts;
  testkit::CUiScript script;
  script.Then([&texts] {
    // "#32768" is the window class of popup menus. A false result means that the menu is not up
    // yet and the step has to be tried again.
    HWND hMenuWindow = FindWindowA("#32768", nullptr);
    if (!hMenuWindow || !IsWindowVisible(hMenuWindow)) return false;
    HMENU hMenu = reinterpret_cast<HMENU>(SendMessageA(hMenuWindow, MN_GETHMENU, 0, 0));
    if (!hMenu) return false;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i) {
      char szText[128] = {};
      GetMenuStringA(hMenu, UINT(i), szText, sizeof(szText), MF_BYPOSITION);
      const UINT nState = GetMenuState(hMenu, UINT(i), MF_BYPOSITION);
      // Separators have no text and are listed as "-", so the expected lists also fix how the
      // entries are grouped.
      std::string strText = szText[0] ? szText : "-";
      if ((nState & MF_GRAYED) && !(nState & MF_SEPARATOR)) strText += " (grayed)";
      texts.push_back(strText);
    }
    // Closes the menu and with it lets the blocked SendMessage below return.
    EndMenu();
    return true;
  });
  script.Start();
  page.SendMessage(WM_CONTEXTMENU, wParam, lParam);
  // Stopped before the function returns, since the step holds a reference to the local texts.
  script.Stop();
  return texts;
}

// A right click shows the menu the selection asks for.
TEST_F(ContactsPage, ContextMenusFollowTheSelection) {
  AddContact("ann", "+4930", 0);
  m_contacts["ann"].m_strUrl = "http://example.org";
  m_groups[3] = {0, "Friends"};
  m_pPage->UpdateGroup(3);
  m_pPage->UpdateContact(nullptr, "ann", eContactPhone);
  CContactListModel& model = m_pPage->GetList().Model();
  CContactListModel::TItem* pAnn = nullptr;
  CContactListModel::TItem* pGroup = nullptr;
  ASSERT_TRUE(model.FindContactItem("ann", eContactPhone, pAnn));
  ASSERT_TRUE(model.FindGroupItem(3, pGroup));
  const LPARAM point = MAKELPARAM(100, 100);
  // WM_CONTEXTMENU carries the window that was clicked in wParam and the screen position in
  // lParam.
  const WPARAM hList = reinterpret_cast<WPARAM>(m_pPage->GetList().GetSafeHwnd());
  model.ClearSelection();
  EXPECT_EQ((std::vector<std::string>{"Add Contact...", "-", "Create New Group..."}),
            TrackedMenuTexts(*m_pPage, hList, point));
  model.SelectItem(pGroup, true, false);
  EXPECT_EQ((std::vector<std::string>{"Add Contact...", "-", "Rename Group...", "Delete Group", "-", "Create Subgroup..."}),
            TrackedMenuTexts(*m_pPage, hList, point));
  // A telephone-number contact with a mobile number and a home page.
  model.SelectItem(pAnn, true, false);
  // Ann's first number is a mobile one, which brings in the SMS entry, and her home page adds the
  // entry with the address in brackets. No entry is expected to be grayed, and "View" stands for
  // its whole submenu, as only the top level is read.
  const std::vector<std::string> texts = TrackedMenuTexts(*m_pPage, hList, point);
  EXPECT_EQ((std::vector<std::string>{"Call This Contact", "Send an SMS message...", "Visit Webpage... [http://example.org]",
                                      "-", "Rename Contact...", "Modify Contact...", "Add Contact...", "Delete Contact...",
                                      "Set Speed-Dial...", "-", "View", "-", "Create New Group..."}),
            texts);
}

}  // namespace
