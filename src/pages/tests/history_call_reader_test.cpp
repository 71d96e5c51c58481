// The history's rows over the calls' own objects: a history file written
// from plain records is read back by the calls' history factory, as the
// program reads the user's file, and the reader gives the rows their
// lines: the call's duration after its date, the call's end-cause text,
// the SMS's party and state, and names given by the sweep kept in the
// objects.
#include <gtest/gtest.h>

#include "afx/afxmt.h"
#include "calls/call_objects.h"
#include "calls/testing/fake_call_services.h"
#include "pages/history_call_reader.h"
#include "records/history_records.h"
#include "records/history_store.h"
#include "records/testing/fixed_zone_clock.h"
#include "records/testing/memory_file_system.h"

namespace {

class HistoryCallReader : public testing::Test {
 protected:
  HistoryCallReader() {
    m_clock.m_nNow = m_clock.Local(2010, 6, 15, 18, 0, 0);
    m_services.pTexts = &m_texts;
    m_services.files.pFiles = &m_files;
    m_services.files.pClock = &m_clock;
    m_services.files.fnDataFolder = [this](CString& strFolder) {
      strFolder = "data";
      return m_files.EnsureFolder(strFolder);
    };
  }

  // Writes the user's history file from plain records.
  void WriteHistory() {
    CHistoryRecordFactory records(m_services.files);
    CHistoryStore writer(&m_lock, records, m_services.files);
    writer.SetUserName("al");
    auto* pCall = static_cast<CCallHistoryRecord*>(records.CreateCall());
    pCall->m_fields.strNumber = "+4930123";
    pCall->m_fields.nStartTime = m_clock.Local(2010, 6, 15, 9, 30, 0);
    pCall->m_fields.nDuration = 65;
    pCall->m_fields.nEndCause = 1;
    pCall->m_fields.nCallType = 2;
    writer.AddCall(pCall);
    auto* pUserCall = static_cast<CCallHistoryRecord*>(records.CreateCall());
    pUserCall->m_fields.strName = "bob";
    pUserCall->m_fields.nStartTime = m_clock.Local(2010, 6, 15, 10, 0, 0);
    pUserCall->m_fields.nEndCause = 3;
    pUserCall->m_fields.nCallType = 3;
    writer.AddCall(pUserCall);
    auto* pSms = static_cast<CSmsHistoryRecord*>(records.CreateSms());
    pSms->m_fields.nTime = m_clock.Local(2010, 6, 15, 11, 0, 0);
    pSms->m_fields.strOtherPartyNumber = "49170";
    pSms->m_fields.strMessage = "line one\r\nline two";
    pSms->m_fields.nDirection = 2;
    pSms->m_fields.nState = 4;
    writer.AddSms(pSms);
  }

  CCriticalSection m_lock;
  Zel::Calls::CMemoryFileSystem m_files;
  Zel::Calls::CFixedZoneClock m_clock;
  Zel::Calls::Testing::CFakeTexts m_texts;
  TCallServices m_services;
};

TEST_F(HistoryCallReader, RowsOfTheCallsObjectsReadFromTheUsersFile) {
  WriteHistory();
  CCallObjectFactory objects(m_services);
  CHistoryStore store(&m_lock, objects, m_services.files);
  store.SetUserName("al");
  store.LoadUserHistory();
  CHistoryCallReader reader(m_services, [](const CString& strName) {
    return strName == "bob" ? CString("Bob Smith") : CString();
  });
  THistoryRowTexts texts;
  texts.strErrorPageUrl = "http://www.example.test/errors/default.php";

  IHistoryCall* pNumberCall = store.GetCall(0);
  ASSERT_NE(nullptr, pNumberCall);
  const THistoryRow numberRow = MakeCallRow(reader.ReadCall(*pNumberCall), texts);
  EXPECT_EQ(CString("+4930123"), numberRow.strName);
  // The date line: the day word and date of the start, then the duration.
  EXPECT_EQ(CString("Today, 15-06-2010 09:30:00, 00:01:05"), numberRow.strTimeText);
  EXPECT_EQ(m_clock.Local(2010, 6, 15, 9, 30, 0), numberRow.nTime);
  EXPECT_EQ(eHistoryIconOutgoing, numberRow.nIcon);
  EXPECT_FALSE(numberRow.strDescription.IsEmpty());

  IHistoryCall* pUserCall = store.GetCall(1);
  ASSERT_NE(nullptr, pUserCall);
  const THistoryRow userRow = MakeCallRow(reader.ReadCall(*pUserCall), texts);
  EXPECT_EQ(CString("Bob Smith"), userRow.strName);
  EXPECT_EQ(CString("Today, 15-06-2010 10:00:00"), userRow.strTimeText);  // no duration: never answered
  EXPECT_EQ(eHistoryIconMissed, userRow.nIcon);

  IHistorySms* pSms = store.GetSms(2);
  ASSERT_NE(nullptr, pSms);
  THistorySmsFacts smsFacts = reader.ReadSms(*pSms);
  EXPECT_EQ(CString("+49170"), smsFacts.strOtherPartyText);
  EXPECT_EQ(4u, smsFacts.nState);
  // The text keeps its line break.
  EXPECT_EQ(CString("line one"), reader.GetSmsText(*pSms).SpanExcluding("\r\n"));
  EXPECT_NE(-1, reader.GetSmsText(*pSms).Find("\nline two"));
  EXPECT_EQ(CString("Today, 15-06-2010 11:00:00"), reader.FormatTime(m_clock.Local(2010, 6, 15, 11, 0, 0)));

  // A name found for a number stays with the object and in the file.
  reader.SetCallOtherPartyName(*pNumberCall, "Office");
  reader.SetSmsOtherPartyName(*pSms, "Mobile");
  CString strNumber, strName;
  reader.GetSmsParty(*pSms, strNumber, strName);
  EXPECT_EQ(CString("49170"), strNumber);
  EXPECT_EQ(CString("Mobile"), strName);
  EXPECT_EQ(CString("Office (+4930123)"), MakeCallRow(reader.ReadCall(*pNumberCall), texts).strName);
  ASSERT_TRUE(store.Save());
  std::string strFile;
  for (const auto& file : m_files.m_files)
    if (file.first.find("History_al.dat") != std::string::npos) strFile = file.second;
  EXPECT_NE(std::string::npos, strFile.find("Office")) << strFile;
  EXPECT_NE(std::string::npos, strFile.find("Mobile"));
}

}  // namespace
