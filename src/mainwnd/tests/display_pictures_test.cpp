/*
 * Checks when a contact's picture is fetched and which views are redrawn once it arrives.
 * CFakeViews answers the questions CDisplayPictures asks about settings, stored contact and open
 * views, and writes down the fetches and refreshes it is told to do. Tests change its fields, call
 * Request or OnArrived, and compare the recorded calls.
 */
#include "mainwnd/display_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stores and views as the rules see them, writing down what is asked.
class CFakeViews final : public IDisplayPictureViews {
 public:
  // The defaults describe a contact whose picture may be fetched but who is shown nowhere, so a
  // test has to switch on at least one view before a fetch can happen.
  bool bEnabled = true;
  bool bStored = true;
  CContact contact;
  bool bRow = false, bRowVisible = false, bChat = false, bCall = false, bProfile = false;
  bool bFetchStarts = true;
  std::vector<std::string> calls;

  CFakeViews() {
    contact.m_strUserName = "bob";
    contact.m_eKind = eContactUser;
    contact.m_eStatus = eStatusOnline;
    contact.m_bPictureChecksumPresent = 1;
    // The announced checksum 1234 differs from the local sum 0, which makes the local copy
    // outdated. Setting the sum to 1234 removes the reason to fetch.
    contact.m_nPictureChecksum = 1234;
    contact.m_nDisplayPictureSum = 0;
  }

  bool ArePicturesEnabled() override { return bEnabled; }
  bool GetUserContact(const CString& strUserName, CContact& out) override {
    if (!bStored || strUserName != contact.m_strUserName) return false;
    out = contact;
    return true;
  }
  bool HasListRow(const CString&) override { return bRow; }
  bool IsListRowVisible(const CString&) override { return bRowVisible; }
  bool HasChat(const CString&) override { return bChat; }
  bool HasCall(const CString&) override { return bCall; }
  bool IsProfileShowing(const CString&) override { return bProfile; }
  bool StartFetch(const CString& strUserName) override {
    // The attempt is recorded before the result is given, so a fetch that fails to start also
    // leaves a line.
    calls.push_back("fetch " + strUserName.Std());
    return bFetchStarts;
  }
  void RefreshStoredSum(const CString& s) override { calls.push_back("sum " + s.Std()); }
  void RefreshListRow(const CString& s) override { calls.push_back("row " + s.Std()); }
  void RefreshChat(const CString& s) override { calls.push_back("chat " + s.Std()); }
  void RefreshCall(const CString& s) override { calls.push_back("call " + s.Std()); }
  void RefreshProfile(const CString& s) override { calls.push_back("profile " + s.Std()); }
};

struct TRequestCase {
  const char* pszName;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*pfnSetUp)(CFakeViews& views);
  bool bFetched;
};

TEST(DisplayPicturesTest, APictureIsFetchedOnlyForAShownOnlineContactWithANewerPicture) {
  const TRequestCase cases[] = {
      {"visible row", [](CFakeViews& v) { v.bRow = v.bRowVisible = true; }, true},
      {"row in a closed group", [](CFakeViews& v) { v.bRow = true; }, false},
      {"chat window", [](CFakeViews& v) { v.bChat = true; }, true},
      {"call", [](CFakeViews& v) { v.bCall = true; }, true},
      {"profile window", [](CFakeViews& v) { v.bProfile = true; }, true},
      {"shown nowhere", [](CFakeViews&) {}, false},
      {"pictures switched off", [](CFakeViews& v) { v.bChat = true; v.bEnabled = false; }, false},
      {"not a stored user", [](CFakeViews& v) { v.bChat = true; v.bStored = false; }, false},
      {"offline", [](CFakeViews& v) { v.bChat = true; v.contact.m_eStatus = eStatusOffline; }, false},
      {"announces no picture", [](CFakeViews& v) { v.bChat = true; v.contact.m_bPictureChecksumPresent = 0; }, false},
      {"local copy up to date", [](CFakeViews& v) { v.bChat = true; v.contact.m_nDisplayPictureSum = 1234; }, false},
      {"local copy outdated", [](CFakeViews& v) { v.bChat = true; v.contact.m_nDisplayPictureSum = 99; }, true},
  };
  // Each case gets fresh views and a fresh CDisplayPictures, so neither changed fields nor an
  // earlier request can influence the next one.
  for (const TRequestCase& c : cases) {
    CFakeViews views;
    c.pfnSetUp(views);
    CDisplayPictures pictures(views);
    pictures.Request("bob");
    // A fetch is the only call expected here, so the count alone tells whether it was asked for.
    EXPECT_EQ(views.calls.size(), c.bFetched ? 1u : 0u) << c.pszName;
  }
}

TEST(DisplayPicturesTest, AFetchThatCannotStartIsReportedAsNotStarted) {
  CFakeViews views;
  views.bChat = true;
  views.bFetchStarts = false;
  CDisplayPictures pictures(views);
  EXPECT_FALSE(pictures.Request("bob"));
  // The failed start must not mark bob as being fetched, or this second request would be turned
  // down.
  views.bFetchStarts = true;
  EXPECT_TRUE(pictures.Request("bob"));
}

TEST(DisplayPicturesTest, AnArrivedPictureRefreshesTheSumAndEveryViewThatShowsTheUser) {
  CFakeViews views;
  views.bRow = views.bChat = views.bCall = views.bProfile = true;
  CDisplayPictures pictures(views);
  pictures.OnArrived(true, "bob");
  EXPECT_EQ(views.calls, (std::vector<std::string>{"sum bob", "row bob", "chat bob", "call bob", "profile bob"}));

  // A row (even a hidden one) is drawn again; the list and profile only
  // while the store holds the contact.
  views.calls.clear();
  // bRow and bProfile stay true, so the missing "row" and "profile" lines are due to the store no
  // longer holding the contact. The chat is refreshed regardless.
  views.bStored = false;
  // The call view is closed here, so its missing line says nothing about the store.
  views.bCall = false;
  pictures.OnArrived(true, "bob");
  EXPECT_EQ(views.calls, (std::vector<std::string>{"sum bob", "chat bob"}));

  views.calls.clear();
  // A failed arrival refreshes nothing, not even the stored sum, although the chat is still open.
  pictures.OnArrived(false, "bob");
  EXPECT_TRUE(views.calls.empty());
}

}  // namespace
