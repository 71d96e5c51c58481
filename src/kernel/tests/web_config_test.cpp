// The web configuration: the reply's lines as a table of cases, the address,
// and the download's life: changed or not, failures, stale downloads and
// closing while a download is still under way.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <algorithm>

#include "kernel/web_config.h"

namespace {

constexpr int kDeadlineMs = 60000;

TEST(WebConfigReply, LinesAsCases) {
  const struct {
    const char* pszReply;
    EWebConfigInt eInt;
    int32_t nExpected;
  } aIntCases[] = {
      {"HEARTBEATINTERVAL=901\n", eCfgHeartbeatInterval, 901},
      {"heartbeatinterval=  -7xyz\n", eCfgHeartbeatInterval, -7},  // keys ignore case; C integer reading
      {"HEARTBEATINTERVAL=abc\n", eCfgHeartbeatInterval, 0},
      {"HEARTBEATINTERVAL=99999999999\n", eCfgHeartbeatInterval, INT32_MAX},
      {"HEARTBEATINTERVAL=5\r\nHEARTBEATINTERVAL=6\r\n", eCfgHeartbeatInterval, 6},  // the last one counts
      {"LOWBALANCEMESSAGECENTS=40", eCfgLowBalanceMessageCents, 40},  // the last line needs no line feed
      {"AUTOADDPSTNCONTACTSTIMEOUT=7\n", eCfgAutoAddPstnContactsTimeout, 7},
      {"WEBCONFIGINTERVAL=0\n", eCfgWebConfigInterval, kMinWebConfigIntervalMs},
      {"WEBCONFIGINTERVAL=3600000\n", eCfgWebConfigInterval, 3600000},
      {"SHOWONLINECONTACTSINTERVAL=10\n", eCfgShowOnlineContactsInterval, kMinShowOnlineContactsIntervalMs},
      {" HEARTBEATINTERVAL=3\n", eCfgHeartbeatInterval, -1},  // a line must start with its key
      {"UNKNOWN=1\n", eCfgHeartbeatInterval, -1},
  };
  for (const auto& c : aIntCases) {
    SCOPED_TRACE(c.pszReply);
    TWebConfigValues values;
    ApplyWebConfigReply(c.pszReply, values);
    EXPECT_EQ(c.nExpected, values.anInts[c.eInt]);
  }

  const struct {
    const char* pszReply;
    EWebConfigFlag eFlag;
    bool bExpected;
  } aFlagCases[] = {
      {"MAILHEARTBEATFAIL=TRUE\n", eCfgMailHeartbeatFail, true},
      {"mailheartbeatfail=YES\n", eCfgMailHeartbeatFail, true},
      {"MAILHEARTBEATFAIL=true\n", eCfgMailHeartbeatFail, false},  // values are case-sensitive
      {"MAILHEARTBEATFAIL=ON\r\n", eCfgMailHeartbeatFail, true},   // the line's CR goes with its LF
      {"MAILHEARTBEATFAIL=1 \n", eCfgMailHeartbeatFail, false},
      {"AUTOADDPSTNCONTACTSTIMEOUT=0\n", eCfgAutoAddPstnContacts, true},  // the longer key is another key
      {"AUTOADDPSTNCONTACTS=NO\n", eCfgAutoAddPstnContacts, false},
  };
  for (const auto& c : aFlagCases) {
    SCOPED_TRACE(c.pszReply);
    TWebConfigValues values;
    ApplyWebConfigReply(c.pszReply, values);
    EXPECT_EQ(c.bExpected, values.abFlags[c.eFlag]);
  }
}

TEST(WebConfigReply, TellAFriendText) {
  TWebConfigValues values;
  ApplyWebConfigReply("TELLAFRIENDTEXT=Hi<br>come<BR/>along\n", values);
  EXPECT_TRUE(values.bTellAFriendPresent);
  EXPECT_EQ(CString("Hi\r\ncome\r\nalong"), values.strTellAFriendText);
  ApplyWebConfigReply("SHOWCREDITS=YES\n", values);
  EXPECT_FALSE(values.bTellAFriendPresent);  // absent from this reply
  EXPECT_EQ(CString("Hi\r\ncome\r\nalong"), values.strTellAFriendText);
  ApplyWebConfigReply("TELLAFRIENDTEXT=\n", values);
  EXPECT_FALSE(values.bTellAFriendPresent);
}

// A web server in memory: each Fetch takes the first queued answer meant
// for its address (an answer with an empty address part fits any),
// waiting until there is one.
class CScriptedFetcher : public IWebConfigFetcher {
 public:
  struct TAnswer {
    bool bReply = true;
    int32_t nStatus = 200;
    std::string strBody;
    std::string strUrlPart;
  };
  bool Fetch(const CString& strUrl, int32_t& nStatus, std::string& strBody) override {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_urls.push_back(strUrl.Std());
    m_changed.notify_all();
    auto fits = [&](const TAnswer& answer) { return strUrl.Std().find(answer.strUrlPart) != std::string::npos; };
    std::deque<TAnswer>::iterator it;
    m_changed.wait(lock, [&] { return (it = std::find_if(m_answers.begin(), m_answers.end(), fits)) != m_answers.end(); });
    const TAnswer answer = *it;
    m_answers.erase(it);
    nStatus = answer.nStatus;
    strBody = answer.strBody;
    return answer.bReply;
  }
  void Answer(const TAnswer& answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
    m_changed.notify_all();
  }
  size_t RequestCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_urls.size();
  }
  // Waits until the fetcher has been asked this many times in all.
  bool WaitForRequests(size_t nCount) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return m_urls.size() >= nCount; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<TAnswer> m_answers;
  std::vector<std::string> m_urls;
};

// The completions a test receives, in order.
struct TCompletions {
  struct TCall {
    bool bSuccess;
    bool bChanged;
  };
  static void OnDone(void* pContext, bool bSuccess, bool bChanged) {
    auto* pSelf = static_cast<TCompletions*>(pContext);
    std::lock_guard<std::mutex> lock(pSelf->mutex);
    pSelf->calls.push_back({bSuccess, bChanged});
    pSelf->changed.notify_all();
  }
  bool WaitFor(size_t nCount) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return calls.size() >= nCount; });
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TCall> calls;
};

class WebConfigTest : public testing::Test {
 protected:
  TWebConfigSource Source() {
    TWebConfigSource source;
    source.pFetcher = &m_fetcher;
    source.fnClientUrl = [] { return CString("http://127.0.0.1:8080"); };
    source.fnProductVersion = [](CString& strVersion) {
      strVersion = "1.0.1 build 5";
      return true;
    };
    return source;
  }
  // Stale downloads may still be inside the fetcher when a test ends: the
  // fetcher lives as long as the program, as the real one does.
  static CScriptedFetcher& SharedFetcher() {
    static CScriptedFetcher fetcher;
    return fetcher;
  }
  CScriptedFetcher& m_fetcher = SharedFetcher();
  TCompletions m_done;
};

TEST_F(WebConfigTest, AddressCarriesTheEncodedUserAndVersion) {
  CWebConfig config(Source());
  EXPECT_EQ(CString("http://127.0.0.1:8080/config.aspx?PUN=a%26b%3Dc%20d&PV=1.0.1%20build%205"),
            config.BuildUrl("a&b=c d"));
}

TEST_F(WebConfigTest, ForcedChangeThenUnchangedThenFailure) {
  CWebConfig config(Source());
  m_fetcher.Answer({true, 200, ""});
  config.StartDownload("anna", true, TCompletions::OnDone, &m_done);
  ASSERT_TRUE(m_done.WaitFor(1));
  EXPECT_TRUE(m_done.calls[0].bSuccess);
  EXPECT_TRUE(m_done.calls[0].bChanged);  // forced, though every value stayed

  m_fetcher.Answer({true, 200, "HEARTBEATINTERVAL=2000\n"});
  config.Refresh();
  ASSERT_TRUE(m_done.WaitFor(2));
  EXPECT_TRUE(m_done.calls[1].bChanged);
  EXPECT_EQ(2000, config.GetInt(eCfgHeartbeatInterval));

  m_fetcher.Answer({true, 200, "HEARTBEATINTERVAL=2000\n"});
  config.Refresh();
  ASSERT_TRUE(m_done.WaitFor(3));
  EXPECT_TRUE(m_done.calls[2].bSuccess);
  EXPECT_FALSE(m_done.calls[2].bChanged);

  m_fetcher.Answer({true, 404, "HEARTBEATINTERVAL=1\n"});
  config.Refresh();
  m_fetcher.Answer({false, 0, ""});
  ASSERT_TRUE(m_done.WaitFor(4));
  config.Refresh();
  ASSERT_TRUE(m_done.WaitFor(5));
  for (size_t i = 3; i < 5; ++i) {
    EXPECT_FALSE(m_done.calls[i].bSuccess);
    EXPECT_FALSE(m_done.calls[i].bChanged);
  }
  EXPECT_EQ(2000, config.GetInt(eCfgHeartbeatInterval));  // failures keep the values
}

TEST_F(WebConfigTest, OnlyTheLatestDownloadStoresAndCalls) {
  CWebConfig config(Source());
  const size_t nAsked = m_fetcher.RequestCount();
  config.StartDownload("first", true, TCompletions::OnDone, &m_done);
  ASSERT_TRUE(m_fetcher.WaitForRequests(nAsked + 1));
  config.StartDownload("second", true, TCompletions::OnDone, &m_done);
  ASSERT_TRUE(m_fetcher.WaitForRequests(nAsked + 2));
  // The newer download is answered first; the stale one's later answer is
  // dropped.
  m_fetcher.Answer({true, 200, "HEARTBEATINTERVAL=2222\n", "PUN=second"});
  ASSERT_TRUE(m_done.WaitFor(1));
  m_fetcher.Answer({true, 200, "HEARTBEATINTERVAL=1111\n", "PUN=first"});
  config.Close();  // waits for nothing: the stale download never calls
  EXPECT_EQ(2222, config.GetInt(eCfgHeartbeatInterval));
  EXPECT_EQ(1u, m_done.calls.size());
}

TEST(WebConfigLife, ADownloadThatOutlivesTheObjectTouchesNothing) {
  static CScriptedFetcher fetcher;  // see WebConfigTest::SharedFetcher
  TWebConfigSource source;
  source.pFetcher = &fetcher;
  TCompletions done;
  {
    CWebConfig config(source);
    config.StartDownload("slow", true, TCompletions::OnDone, &done);
    ASSERT_TRUE(fetcher.WaitForRequests(1));
  }  // destroyed while the server has not answered
  // Two answers: one for the stale download, one for a new object's
  // synchronous download, in whichever order they ask.
  fetcher.Answer({true, 200, "HEARTBEATINTERVAL=5\n"});
  fetcher.Answer({true, 200, "HEARTBEATINTERVAL=5\n"});
  CWebConfig other(source);
  other.StartDownload("next", true, nullptr, nullptr);
  EXPECT_EQ(5, other.GetInt(eCfgHeartbeatInterval));
  EXPECT_TRUE(done.calls.empty());
}

}  // namespace
