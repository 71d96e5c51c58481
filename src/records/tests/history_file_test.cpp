// The history file through the store: fixtures of both versions, malformed
// files, texts with line breaks, and what each record kind writes.
#include <gtest/gtest.h>

#include "records/history_records.h"
#include "records/history_store.h"
#include "records/tests/test_env.h"

namespace {

class HistoryFile : public testing::Test {
 protected:
  HistoryFile() : m_factory(m_env.Services()), m_store(nullptr, m_factory, m_env.Services()) {
    m_store.SetUserName("alice");
  }

  // Loads the fixture as alice's history file.
  void LoadFixture(const char* pszName) {
    m_env.files.m_files[m_env.DataPath("History_alice.dat")] = ReadFixture(pszName);
    m_store.LoadUserHistory();
  }
  std::string SavedFile() { return m_env.files.Contents(m_env.DataPath("History_alice.dat")); }

  std::vector<int32_t> Types() {
    std::vector<int32_t> types;
    uint32_t nEntry = 0;
    for (bool bOk = m_store.GetFirstEntry(nEntry); bOk; bOk = m_store.GetNextEntry(nEntry))
      types.push_back(m_store.GetEntryType(nEntry));
    return types;
  }
  const TCallHistoryFields& Call(uint32_t nEntry) {
    return static_cast<CCallHistoryRecord*>(m_store.GetCall(nEntry))->m_fields;
  }
  const TSmsHistoryFields& Sms(uint32_t nEntry) {
    return static_cast<CSmsHistoryRecord*>(m_store.GetSms(nEntry))->m_fields;
  }
  const TClick2CallHistoryFields& Click2Call(uint32_t nEntry) {
    return static_cast<CClick2CallHistoryRecord*>(m_store.GetClick2Call(nEntry))->m_fields;
  }

  TTestEnv m_env;
  CHistoryRecordFactory m_factory;
  CHistoryStore m_store;
};

TEST_F(HistoryFile, EmptyStoreWritesTheHeaderOnly) {
  EXPECT_TRUE(m_store.Save());
  EXPECT_EQ("FILEVERSION=2\r\n----------\r\n", SavedFile());
}

TEST_F(HistoryFile, Version1IsReadAndRewrittenAsVersion2) {
  LoadFixture("history_v1.dat");
  ASSERT_EQ((std::vector<int32_t>{eHistoryCall, eHistoryCall}), Types());
  const TCallHistoryFields& first = Call(0);
  EXPECT_EQ(CString("0301234567"), first.strNumber);
  EXPECT_EQ(2, first.nCallType);
  EXPECT_EQ(1, first.nEndCause);
  EXPECT_EQ(5, first.nEndLocation);
  EXPECT_EQ(m_env.clock.Local(2006, 11, 3, 14, 5, 0), first.nStartTime);
  EXPECT_EQ(first.nStartTime, first.nConnectTime);
  EXPECT_EQ(270u, first.nDuration);
  int64_t nTime = 0;
  ASSERT_TRUE(m_store.GetEntryTime(0, nTime));
  EXPECT_EQ(first.nStartTime, nTime);
  // The year 1965 reads as 1970; RESULT=7 after the older type pair.
  EXPECT_EQ(m_env.clock.Local(1970, 5, 1, 10, 0, 0), Call(1).nStartTime);
  EXPECT_EQ(24, Call(1).nEndCause);
  EXPECT_EQ(4, Call(1).nEndLocation);
  EXPECT_EQ(ReadFixture("history_v1_saved.dat"), SavedFile());
}

TEST_F(HistoryFile, Version2ReadsEveryKindAndWritesItBack) {
  LoadFixture("history_v2.dat");
  ASSERT_EQ((std::vector<int32_t>{eHistoryCall, eHistoryQueuedMessage, eHistorySms, eHistoryClick2Call,
                                  eHistoryQueuedMessage, eHistoryCall}),
            Types());
  EXPECT_EQ(3725u, Call(0).nDuration);
  EXPECT_TRUE(Call(0).bNewVoicemail);
  const CQueuedMessage* pMessage = m_store.GetQueuedMessage(1);
  EXPECT_EQ(CString("first line\nsecond line"), pMessage->m_strText);
  EXPECT_TRUE(pMessage->m_bRead);
  EXPECT_EQ(5u, Sms(2).nState);      // cancelling reads as scheduled
  EXPECT_EQ(2u, Sms(2).nDirection);  // an SMS never sent reads as outbound
  EXPECT_EQ(CString("+44207"), Sms(2).strOtherPartyNumber);
  EXPECT_EQ(10, Sms(2).timeToSend.date.nDay);
  EXPECT_EQ(Click2Call(3).nStartTime, Click2Call(3).nConnectTime);
  EXPECT_EQ(600u, Click2Call(3).nDuration);
  const CQueuedMessage* pEmpty = m_store.GetQueuedMessage(4);
  EXPECT_EQ(0, pEmpty->m_nTime);
  EXPECT_FALSE(pEmpty->m_bRead);
  // The older keys win over CALLTYPEV2=; a duration of one number is 0;
  // a call without a start time starts when it was read.
  EXPECT_EQ(4, Call(5).nCallType);
  EXPECT_EQ(0u, Call(5).nDuration);
  EXPECT_EQ(m_env.clock.m_nNow, Call(5).nStartTime);

  // Loading does not save a version-2 file; saving writes the golden text,
  // and that text reads back into the same file.
  EXPECT_EQ(ReadFixture("history_v2.dat"), SavedFile());
  ASSERT_TRUE(m_store.Save());
  const std::string saved = SavedFile();
  EXPECT_EQ(ReadFixture("history_v2_saved.dat"), saved);
  m_store.Clear(false);
  m_store.Load(m_env.DataPath("History_alice.dat").c_str());
  ASSERT_TRUE(m_store.Save());
  EXPECT_EQ(saved, SavedFile());
}

TEST_F(HistoryFile, MalformedRecordsAreSkippedAndNothingLeaks) {
  LoadFixture("history_malformed.dat");
  ASSERT_EQ((std::vector<int32_t>{eHistoryCall, eHistoryClick2Call, eHistoryClick2Call}), Types());
  const TCallHistoryFields& call = Call(0);
  EXPECT_EQ(CString("111"), call.strNumber);
  EXPECT_EQ(CString(""), call.strName);       // not from the record that was not kept
  EXPECT_EQ(CString(""), call.strEndCause);
  EXPECT_EQ(m_env.clock.Local(2009, 5, 1, 10, 0, 0), call.nStartTime);  // 31 April rolls over
  EXPECT_EQ(0, call.nConnectTime);  // month 13: the line is ignored
  EXPECT_EQ(0, call.nEndTime);      // five numbers: ignored
  EXPECT_EQ(0u, call.nDuration);
  EXPECT_EQ(0, call.nEndCause);  // RESULT=9 changes nothing
  // A record without its separator runs into the next one.
  EXPECT_EQ(CString("444"), Click2Call(1).strANumber);
  EXPECT_EQ(9, Click2Call(1).nEndCause);
  EXPECT_EQ(m_env.clock.Local(2009, 5, 2, 10, 0, 0), Click2Call(1).nStartTime);
  // The last record needs no separator; the one not kept before it lends it nothing.
  EXPECT_EQ(CString("555"), Click2Call(2).strANumber);
  EXPECT_EQ(CString(""), Click2Call(2).strBNumber);
}

// Records of kinds this program does not know, between known ones, whose
// keys the neighbouring kinds' readers know: each is skipped whole, none is
// read as the kind before or after it.
TEST_F(HistoryFile, UnknownKindsBetweenKnownOnesAreSkipped) {
  m_env.files.m_files[m_env.DataPath("History_alice.dat")] =
      "FILEVERSION=2\r\n----------\r\n"
      "TYPE=CALL\r\nNUMBER=111\r\nNAME=first\r\n----------\r\n"
      "TYPE=VIDEO\r\nNUMBER=999\r\nNAME=video\r\nANR=999\r\nGUID=V\r\n----------\r\n"
      "TYPE=SMS\r\nOTHERPARTY=222\r\nGUID=S-1\r\nMESSAGE=hi\r\n----------\r\n"
      "TYPE=\r\nOTHERPARTY=888\r\nGUID=EMPTY\r\nMESSAGE=no kind\r\n----------\r\n"
      "TYPE=CLICK2CALL\r\nANR=333\r\nBNR=334\r\n----------\r\n"
      "TYPE=CALLS\r\nNUMBER=777\r\nANR=777\r\n----------\r\n"
      "TYPE=CALL\r\nNUMBER=444\r\n----------\r\n";
  m_store.LoadUserHistory();
  ASSERT_EQ((std::vector<int32_t>{eHistoryCall, eHistorySms, eHistoryClick2Call, eHistoryCall}), Types());
  EXPECT_EQ(CString("111"), Call(0).strNumber);
  EXPECT_EQ(CString("first"), Call(0).strName);
  EXPECT_EQ(CString("222"), Sms(1).strOtherPartyNumber);
  EXPECT_EQ(CString("S-1"), Sms(1).strGuid);
  EXPECT_EQ(CString("hi"), Sms(1).strMessage);
  EXPECT_EQ(CString("333"), Click2Call(2).strANumber);
  EXPECT_EQ(CString("334"), Click2Call(2).strBNumber);
  EXPECT_EQ(CString("444"), Call(3).strNumber);
  EXPECT_EQ(CString(""), Call(3).strName);
  // Saving writes the known records only.
  ASSERT_TRUE(m_store.Save());
  for (const char* pszGone : {"999", "888", "777", "VIDEO", "EMPTY"})
    EXPECT_EQ(std::string::npos, SavedFile().find(pszGone)) << pszGone;
}

TEST_F(HistoryFile, OtherVersionsAddNothingAndAreKeptAside) {
  LoadFixture("history_v3.dat");
  EXPECT_TRUE(Types().empty());
  EXPECT_EQ(ReadFixture("history_v3.dat"), m_env.files.Contents(m_env.DataPath("History_alice.dat.unreadable")));
}

TEST_F(HistoryFile, LineBreaksInTextsCannotForgeRecords) {
  auto* pCall = static_cast<CCallHistoryRecord*>(m_factory.CreateCall());
  pCall->m_fields.strNumber = "123";
  pCall->m_fields.strName = "Mallory\r\n----------\r\nTYPE=CALL\r\nNUMBER=666";
  pCall->m_fields.strEndCause = "gone\rENDCAUSE=99\nx";
  m_store.AddCall(pCall);
  auto* pSms = static_cast<CSmsHistoryRecord*>(m_factory.CreateSms());
  pSms->m_fields.strOtherPartyName = "\n----------\nTYPE=QUEUEDMESSAGE\nSENDER=bank";
  pSms->m_fields.strMessage = "line 1\r\nline 2\rline 3\nTYPE=CALL";
  m_store.AddSms(pSms);
  auto* pMessage = new CQueuedMessage;
  pMessage->m_strSender = "eve\r\nREAD=YES";
  pMessage->m_strText = "a\r\nb";
  m_store.AddQueuedMessage(pMessage);

  const std::string saved = SavedFile();
  EXPECT_NE(std::string::npos, saved.find("NAME=Mallory ---------- TYPE=CALL NUMBER=666\r\n"));
  EXPECT_NE(std::string::npos, saved.find("MESSAGE=a<BR>b\r\n"));

  m_store.Clear(false);
  m_store.LoadUserHistory();
  ASSERT_EQ((std::vector<int32_t>{eHistoryCall, eHistorySms, eHistoryQueuedMessage}), Types());
  EXPECT_EQ(CString("123"), Call(0).strNumber);
  EXPECT_EQ(0, Call(0).nEndCause);
  EXPECT_EQ(CString("gone ENDCAUSE=99 x"), Call(0).strEndCause);
  EXPECT_EQ(CString("line 1\nline 2\nline 3\nTYPE=CALL"), Sms(1).strMessage);
  EXPECT_FALSE(m_store.GetQueuedMessage(2)->m_bRead);
  EXPECT_EQ(CString("a\nb"), m_store.GetQueuedMessage(2)->m_strText);
}

TEST_F(HistoryFile, WhatEachCallWrites) {
  auto* pCall = static_cast<CCallHistoryRecord*>(m_factory.CreateCall());
  pCall->m_fields.strNumber = "1";
  m_store.AddCall(pCall);
  std::string saved = SavedFile();
  const size_t nFirst = saved.find("TYPE=CALL\r\n");
  ASSERT_NE(std::string::npos, nFirst);
  const std::string record = saved.substr(nFirst);
  int nLines = 0;
  for (size_t i = 0; i < record.size(); ++i) nLines += record[i] == '\n';
  EXPECT_EQ(1 + 12 + 1, nLines);  // TYPE=, twelve values, separator

  // Duration after CALLENDTIME=; RECORDING= only for a file that exists.
  pCall->m_fields.nDuration = 3725;
  pCall->m_fields.strRecordingFile = m_env.DataPath("vm_20090307-090500-000.wav").c_str();
  ASSERT_TRUE(m_store.Save());
  EXPECT_NE(std::string::npos, SavedFile().find("CALLENDTIME=1970-1-1 1:0:0\r\nDURATION=1:2:5\r\nNEWVOICEMAIL=NO"));
  m_env.files.m_files[m_env.DataPath("vm_20090307-090500-000.wav")] = "RIFF";
  ASSERT_TRUE(m_store.Save());
  EXPECT_NE(std::string::npos,
            SavedFile().find("DURATION=1:2:5\r\nRECORDING=" + m_env.DataPath("vm_20090307-090500-000.wav") +
                             "\r\nNEWVOICEMAIL=NO"));
}

TEST_F(HistoryFile, SmsAndClick2CallWrite) {
  auto* pSms = static_cast<CSmsHistoryRecord*>(m_factory.CreateSms());
  pSms->m_fields.nDirection = 2;
  m_store.AddSms(pSms);
  EXPECT_EQ(std::string::npos, SavedFile().find("TIMETOSEND="));
  pSms->m_fields.bScheduled = true;
  pSms->m_fields.timeToSend.date = {2010, 13, 3};  // written and read as given
  ASSERT_TRUE(m_store.Save());
  EXPECT_NE(std::string::npos, SavedFile().find("SCHEDULED=1\r\nTIMETOSEND=2010-13-3 0:0:0\r\n----------"));

  auto* pClick2Call = static_cast<CClick2CallHistoryRecord*>(m_factory.CreateClick2Call());
  pClick2Call->m_fields.strANumber = "a";
  pClick2Call->m_fields.nDuration = 90000;
  m_store.AddClick2Call(pClick2Call);
  EXPECT_NE(std::string::npos, SavedFile().find("DURATION=25:0:0\r\n----------"));
  m_store.Clear(false);
  m_store.LoadUserHistory();
  EXPECT_EQ(90000u, Click2Call(1).nDuration);
  EXPECT_EQ(13, Sms(0).timeToSend.date.nMonth);
}

}  // namespace
