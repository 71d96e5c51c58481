// The import readers against their stand-ins in this test's Wine prefix:
// the other messenger's window-message API (tools/skypepeer), the
// messenger's automation object (a local server) and the mail program's
// object model (an in-process server), both of tools/comstandin and
// registered here for the time of the test.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "contacts/contact_reader_thread.h"
#include "contacts/outlook_contact_reader.h"
#include "contacts/skype_import_client.h"
#include "contacts/tests/stand_ins.h"
#include "testkit/message_wait.h"
#include "testkit/testkit.h"
#include "testkit/wait.h"

namespace {

constexpr UINT kResultMessage = WM_APP + 11;

// A window that keeps the result messages of the readers: wparam and a copy
// of the lines the lparam points to.
class CResultWindow {
 public:
  CResultWindow() : m_hWnd(CreateMessageWindow("ContactsTestResults", &CResultWindow::Proc, this)) {}
  ~CResultWindow() { DestroyWindow(m_hWnd); }

  struct TResult {
    WPARAM wParam;
    std::vector<std::string> lines;
  };

  bool WaitForResult(size_t nCount = 1) {
    return testkit::PumpMessagesUntil([&] { return m_results.size() >= nCount; });
  }

  HWND m_hWnd;
  std::vector<TResult> m_results;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    auto* pThis = reinterpret_cast<CResultWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (pThis && nMessage == kResultMessage) {
      TResult result{wParam, {}};
      if (const auto* pLines = reinterpret_cast<const CStringArray*>(lParam))
        for (int i = 0; i < pLines->GetSize(); ++i) result.lines.push_back((*pLines)[i].Std());
      pThis->m_results.push_back(result);
      return 0;
    }
    return DefWindowProcA(hWnd, nMessage, wParam, lParam);
  }
};


int CountClientWindows() {
  int nCount = 0;
  for (HWND hWnd : testkit::TopLevelWindows()) {
    char szClass[64] = {};
    DWORD dwProcess = 0;
    GetWindowThreadProcessId(hWnd, &dwProcess);
    if (dwProcess == GetCurrentProcessId() && GetClassNameA(hWnd, szClass, sizeof szClass) &&
        std::string(szClass) == "SkypeImportClass")
      ++nCount;
  }
  return nCount;
}

TEST(SkypeImport, Outcomes) {
  const struct {
    const char* pszMode;  // null: no stand-in runs
    const char* pszModel;
    CSkypeConversation::EResult eResult;
    std::vector<std::string> lines;
  } aCases[] = {
      // Dave's status fits no group: he is left out.
      {"attach", "8|ONLINE|0|alice:ONLINE:Alice A|bob:OFFLINE:Bob|dave:DND:Dave|erin:AWAY:Erin",
       CSkypeConversation::resSuccess,
       {"Erin <erin><#AWAY#>", "Alice A <alice><#ONLINE#>", "Bob <bob><#OFFLINE#>"}},
      // The old protocol marks every friend offline.
      {"attach", "3|AWAY|0|alice:ONLINE:Alice|bob:AWAY:Bob", CSkypeConversation::resSuccess,
       {"Alice <alice><#OFFLINE#>", "Bob <bob><#OFFLINE#>"}},
      {"refuse", "8|ONLINE|0|alice:ONLINE:Alice", CSkypeConversation::resRefused, {}},
      // Nobody attaches: the attach time-out reports that the messenger is
      // not online.
      {nullptr, nullptr, CSkypeConversation::resNotOnline, {}},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszModel ? c.pszModel : "no stand-in");
    std::unique_ptr<CSkypeStandIn> standIn;
    if (c.pszMode) {
      standIn.reset(new CSkypeStandIn(c.pszMode, c.pszModel));
      ASSERT_TRUE(standIn->m_bStarted);
    }
    CResultWindow results;
    // With a stand-in, a loaded machine must not turn into a time-out.
    CSkypeImportClient client(c.pszMode ? testkit::kDeadlineMs : CSkypeImportClient::kAttachTimeoutMs);
    client.Start(results.m_hWnd, kResultMessage);
    ASSERT_TRUE(results.WaitForResult());
    EXPECT_EQ(WPARAM(c.eResult), results.m_results[0].wParam);
    EXPECT_EQ(c.lines, results.m_results[0].lines);
  }
}

TEST(SkypeImport, NewStartEndsTheEarlierWorker) {
  CSkypeStandIn standIn("attach", "8|ONLINE|0|alice:ONLINE:Alice");
  ASSERT_TRUE(standIn.m_bStarted);
  CResultWindow results;
  CSkypeImportClient client(testkit::kDeadlineMs);
  client.Start(results.m_hWnd, kResultMessage);
  ASSERT_TRUE(results.WaitForResult());
  client.Start(results.m_hWnd, kResultMessage);
  EXPECT_EQ(1, CountClientWindows());
  ASSERT_TRUE(results.WaitForResult(2));
  EXPECT_EQ(WPARAM(CSkypeConversation::resSuccess), results.m_results[1].wParam);
  client.Shutdown();
  EXPECT_EQ(0, CountClientWindows());
}


constexpr UINT kMessengerResult = WM_APP + 10;
constexpr UINT kMailResult = WM_APP + 13;



CResultWindow::TResult ReadMessenger(CResultWindow& results) {
  CContactReaderThread reader;
  reader.Start(results.m_hWnd, kResultMessage);
  EXPECT_TRUE(results.WaitForResult(results.m_results.size() + 1));
  reader.Stop();
  return results.m_results.empty() ? CResultWindow::TResult{} : results.m_results.back();
}

TEST(MessengerImport, ReadsTheContactList) {
  TComScope com;
  CResultWindow results;
  {
    CMessengerStandIn standIn("ann@example.org:Ann|bob@example.org:!fail|cy@example.org:Cy Young");
    ASSERT_TRUE(standIn.m_bDone);
    const CResultWindow::TResult result = ReadMessenger(results);
    // The contact whose friendly name cannot be read is skipped.
    EXPECT_EQ(WPARAM(CContactReaderThread::eReaderFound), result.wParam);
    EXPECT_EQ((std::vector<std::string>{"Ann <ann@example.org>", "Cy Young <cy@example.org>"}), result.lines);
  }
  {
    CMessengerStandIn standIn("-");
    ASSERT_TRUE(standIn.m_bDone);
    const CResultWindow::TResult result = ReadMessenger(results);
    EXPECT_EQ(WPARAM(CContactReaderThread::eReaderFailed), result.wParam);
    EXPECT_TRUE(result.lines.empty());
  }
  // Without the registration the messenger counts as not installed.
  const CResultWindow::TResult result = ReadMessenger(results);
  EXPECT_EQ(WPARAM(CContactReaderThread::eReaderNotInstalled), result.wParam);
}

struct TMailRun {
  WPARAM wStatus = 0;
  std::vector<std::string> lines;
  std::string strText;
  std::string strCaption;
};

TMailRun ReadMail(const char* pszItems) {
  SetEnvironmentVariableA("PHONARO_MAIL_STANDIN", pszItems);
  CResultWindow results;
  COutlookContactReader reader;
  reader.Start(results.m_hWnd, kResultMessage, nullptr);
  TMailRun run;
  if (!results.WaitForResult()) return run;
  reader.Stop();
  run.wStatus = results.m_results[0].wParam;
  run.lines = results.m_results[0].lines;
  CString text, caption;
  reader.GetMessage(text, caption);
  run.strText = text.Std();
  run.strCaption = caption.Std();
  return run;
}

TEST(MailImport, ReadsTheContactsFolder) {
  TComScope com;
  {
    CClassRegistration registration(kMailClass, "InprocServer32", testkit::ModuleDirectory() + "mailpeer.dll");
    ASSERT_TRUE(registration.m_bDone);
    // Ann: e-mail and mobile; a company with a home number only; an empty
    // contact (skipped); six numbers (the first five are kept).
    const TMailRun run = ReadMail(
        "Ann;;Lee;;ann@example.org;;;;;+316|"
        ";;;Acme;;+3120|"
        ";;;;|"
        "Six;;;;;+1;+2;+3;;+5;+6;+7");
    EXPECT_EQ(WPARAM(COutlookContactReader::eOutlookFound), run.wStatus);
    EXPECT_EQ((std::vector<std::string>{
                  "<#FIRSTNAME#><Ann><#LASTNAME#><Lee><#EMAILADDRESS#><ann@example.org><+316><#VOIPOUTMOBILE1#>",
                  "<#COMPANYNAME#><Acme><+3120><#VOIPOUTHOME1#>",
                  "<#FIRSTNAME#><Six><+1><#VOIPOUTHOME1#><+2><#VOIPOUTHOME2#><+3><#VOIPOUTOFFICE1#>"
                  "<+5><#VOIPOUTMOBILE1#><+6><#VOIPOUTFAX1#>"}),
              run.lines);
    EXPECT_EQ("Count(4) Invalid(1), ", run.strText);
    EXPECT_EQ("Outlook Contacts", run.strCaption);

    const struct {
      const char* pszItems;
      WPARAM wStatus;
      const char* pszText;
    } aFailures[] = {
        {"!nofolder", COutlookContactReader::eOutlookFailed, "Could not find default contacts folder."},
        {";;;;|;;;;", COutlookContactReader::eOutlookFailed,
         "No contacts found, if you believe this is incorrect...\r\nTry to restart outlook and import once again."},
        // An item that is no contact item ends the reading with what it has.
        {"Ann;;;;ann@example.org|!list|Bob;;;;bob@example.org", COutlookContactReader::eOutlookFound, ""},
    };
    for (const auto& c : aFailures) {
      SCOPED_TRACE(c.pszItems);
      const TMailRun failed = ReadMail(c.pszItems);
      EXPECT_EQ(c.wStatus, failed.wStatus);
      EXPECT_EQ(c.pszText, failed.strText);
    }
  }
  const TMailRun absent = ReadMail("");
  EXPECT_EQ(WPARAM(COutlookContactReader::eOutlookFailed), absent.wStatus);
  EXPECT_EQ("Unable to instantiate Outlook.", absent.strText);
  EXPECT_EQ("Outlook Error", absent.strCaption);
}

}  // namespace
