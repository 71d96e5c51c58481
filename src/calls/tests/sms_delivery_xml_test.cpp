// The MSXML reader of SMS delivery notifications, under Wine: the status
// of well-formed reports, the reports it refuses, and documents that try
// to make the reader fetch or expand entities.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "calls/sms_delivery_xml.h"

namespace {

constexpr int32_t kUntouched = -12345;

// COM on the test's thread for as long as the test runs.
class SmsDeliveryXml : public testing::Test {
 protected:
  void SetUp() override { m_bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  void TearDown() override {
    if (m_bCom) CoUninitialize();
  }

  // A report with the Status node given and, when given, a document type
  // declaration.
  static std::string Report(const std::string& strStatusNode, const std::string& strDoctype = "") {
    return "<?xml version=\"1.0\"?>" + strDoctype + "<smsdc-notify><notification><Id>1</Id>" + strStatusNode +
           "</notification></smsdc-notify>";
  }

  bool m_bCom = false;
};

TEST_F(SmsDeliveryXml, ReadsTheStatusAsADecimalNumber) {
  const struct {
    const char* pszCase;
    std::string strXml;
    int32_t nStatus;
  } aCases[] = {
      {"delivered", Report("<Status>8</Status>"), 8},
      {"another status", Report("<Status>3</Status>"), 3},
      {"leading blanks and a sign", Report("<Status> \t +12 done</Status>"), 12},
      {"negative", Report("<Status>-5</Status>"), -5},
      {"no digit", Report("<Status>delivered</Status>"), 0},
      {"empty", Report("<Status/>"), 0},
      {"beyond 32 bits", Report("<Status>99999999999</Status>"), 2147483647},
      {"deeper in another document",
       "<envelope><smsdc-notify><notification><Status>8</Status></notification></smsdc-notify></envelope>", 8},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    int32_t nStatus = kUntouched;
    EXPECT_TRUE(ParseSmsDeliveryNotification(c.strXml.c_str(), nStatus));
    EXPECT_EQ(c.nStatus, nStatus);
  }
}

TEST_F(SmsDeliveryXml, RefusesReportsWithoutAStatus) {
  const struct {
    const char* pszCase;
    std::string strXml;
  } aCases[] = {
      {"no Status node", Report("<State>8</State>")},
      {"Status outside the notification", "<smsdc-notify><Status>8</Status></smsdc-notify>"},
      {"node names are case-sensitive", Report("<status>8</status>")},
      {"malformed", "<smsdc-notify><notification><Status>8</Status></smsdc-notify>"},
      {"not XML", "Status: 8"},
      {"empty", ""},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    int32_t nStatus = kUntouched;
    EXPECT_FALSE(ParseSmsDeliveryNotification(c.strXml.c_str(), nStatus));
    EXPECT_EQ(kUntouched, nStatus);
  }
}

// A report with a document type declaration is refused: entities of the
// network's text are neither fetched nor expanded.
TEST_F(SmsDeliveryXml, NeitherFetchesNorExpandsEntities) {
  char szFolder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, szFolder);
  const std::string strFile = std::string(szFolder) + "sms_status_entity.txt";
  std::string strUri = "file:///" + strFile;
  std::replace(strUri.begin(), strUri.end(), '\\', '/');
  FILE* pFile = std::fopen(strFile.c_str(), "wb");
  ASSERT_NE(nullptr, pFile);
  std::fputs("8", pFile);
  std::fclose(pFile);

  std::string strLaughs = "<!ENTITY l0 \"8\">";
  for (int i = 1; i <= 12; ++i)
    strLaughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string(10, '&') + "\">";
  // Each level refers ten times to the one below: 10^12 characters.
  for (int i = 1; i <= 12; ++i) {
    std::string strRefs;
    for (int n = 0; n < 10; ++n) strRefs += "&l" + std::to_string(i - 1) + ";";
    const std::string strEmpty = "\"" + std::string(10, '&') + "\"";
    strLaughs.replace(strLaughs.find(strEmpty), strEmpty.size(), "\"" + strRefs + "\"");
  }

  const struct {
    const char* pszCase;
    std::string strXml;
  } aCases[] = {
      {"external entity",
       Report("<Status>&status;</Status>", "<!DOCTYPE smsdc-notify [<!ENTITY status SYSTEM \"" + strUri + "\">]>")},
      {"external DTD", Report("<Status>8</Status>", "<!DOCTYPE smsdc-notify SYSTEM \"" + strUri + "\">")},
      {"internal entity", Report("<Status>&status;</Status>", "<!DOCTYPE smsdc-notify [<!ENTITY status \"8\">]>")},
      {"entity expansion", Report("<Status>&l12;</Status>", "<!DOCTYPE smsdc-notify [" + strLaughs + "]>")},
      {"declaration without a subset", Report("<Status>8</Status>", "<!DOCTYPE smsdc-notify>")},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCase);
    int32_t nStatus = kUntouched;
    EXPECT_FALSE(ParseSmsDeliveryNotification(c.strXml.c_str(), nStatus));
    EXPECT_EQ(kUntouched, nStatus);
  }
  DeleteFileA(strFile.c_str());
}

}  // namespace
