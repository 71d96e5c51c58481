// The report and request addresses: every value percent-encoded, keys in
// their order, optional keys only when known.
#include <gtest/gtest.h>

#include "app/report_urls.h"

namespace {

// The first string holds the unreserved marks next to letters and digits, so it must come back
// unchanged. In the second, the byte 0x80 must become exactly %80, so a char is encoded as an
// unsigned byte even where char is signed. A null pointer counts as empty text.
TEST(ReportUrls, PercentEncodingKeepsOnlyUnreservedBytes) {
  EXPECT_STREQ("aZ09-_.~", PercentEncode("aZ09-_.~"));
  EXPECT_STREQ("a%20b%40c%28d%29%26%3D%3F%25%0D%0A%2F%3A%80", PercentEncode("a b@c(d)&=?%\r\n/:\x80"));
  EXPECT_STREQ("", PercentEncode(nullptr));
}

TEST(ReportUrls, CrashReport) {
  TCrashReportQuery query;
  query.strDumpName = "Phonaro(1.0) bob@PC(1.2.3.4) (2026-03-01 10.05).dmp";
  query.strDescription = "line one\r\nline two & more";
  query.bDumpWritten = true;
  query.strOs = "2_5.1.2600";
  EXPECT_STREQ(
      "http://c/applicationcrash.aspx?v=2&error=Phonaro%281.0%29%20bob%40PC%281.2.3.4%29%20%282026-03-01%2010.05%29.dmp"
      "&info=line%20one%0D%0Aline%20two%20%26%20more&dump=yes&OS=2_5.1.2600",
      BuildCrashReportUrl("http://c", query));
  // With nothing filled in, error and info stay in the address with empty values and dump says no,
  // while the OS key disappears.
  TCrashReportQuery empty;
  EXPECT_STREQ("http://c/applicationcrash.aspx?v=2&error=&info=&dump=no", BuildCrashReportUrl("http://c", empty));
}

TEST(ReportUrls, CrashReplyAndDumpName) {
  TFtpTarget target;
  // All lines go into one target. Keys match in either case, the value starts after the first
  // equals sign (so the password keeps "p=q"), an unknown key changes none of the fields, and a
  // repeated key replaces the earlier value.
  for (const char* pszLine : {"ftpsvr=ftp.example.com", "FTPUSER=u", "FTPPASS=p=q", "FTPDIR=/dumps", "OTHER=1",
                              "FTPUSER=u2"})
    ReadCrashReplyLine(pszLine, target);
  EXPECT_STREQ("ftp.example.com", target.strServer);
  EXPECT_STREQ("u2", target.strUser);
  EXPECT_STREQ("p=q", target.strPassword);
  EXPECT_STREQ("/dumps", target.strDirectory);

  TDumpFacts facts;
  facts.strProduct = "Phonaro";
  facts.strVersion = "1.0";
  facts.strUser = "bob";
  facts.strComputer = "PC";
  facts.strIp = "Unresolved";
  facts.nYear = 2026;
  facts.nMonth = 3;
  facts.nDay = 1;
  facts.nHour = 9;
  facts.nMinute = 5;
  // Month, day, hour and minute are padded to two digits, so 3, 1, 9 and 5 give 03-01 09.05. A dot
  // parts hour and minute because Windows file names cannot hold a colon.
  EXPECT_STREQ("Phonaro(1.0) bob@PC(Unresolved) (2026-03-01 09.05).dmp", BuildDumpName(facts));
}

// A host matches when it is the domain itself or ends in a dot and the domain, whatever the case.
// So example.com.evil.net fails although it begins with the domain, and notexample.com fails
// although it ends with it.
TEST(ReportUrls, DumpServersOnlyInsideTheProductDomain) {
  const struct {
    const char* pszHost;
    bool bInside;
  } cases[] = {
      {"example.com", true},     {"FTP.Example.com", true}, {"evil.com", false},  {"example.com.evil.net", false},
      {"notexample.com", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bInside, IsHostInDomain(c.pszHost, "example.com")) << c.pszHost;
  // An empty domain must match no host; as a plain suffix it would match every one.
  EXPECT_FALSE(IsHostInDomain("example.com", ""));
}

TEST(ReportUrls, ErrorReportKeysInOrder) {
  TErrorReportQuery query;
  query.strSubject = "Server Timeout";
  query.strIp = "1.2.3.4";
  query.strUser = "bob";
  query.strComputer = "PC";
  query.strTime = "Sun Mar 1 10:00:00 2026";
  query.nHeartbeatMs = 30000;
  query.strProduct = "Phonaro";
  query.strDomain = "example.com";
  query.strStartTime = "2026-03-01 09:00:00";
  query.strClientUpTime = "0 days 01:00:00";
  // The sizes are rounded to whole megabytes: 2047.6 is sent as 2048, where cutting off the
  // fraction would give 2047.
  query.dTotalVirtualMb = 2047.6;
  query.dAvailableVirtualMb = 1000;
  const CString base =
      "MailTextV2.aspx?subject=Server%20Timeout&ip=1.2.3.4&user=bob&cp=PC&time=Sun%20Mar%201%2010%3A00%3A00%202026"
      "&HB=30000";
  const CString tail =
      "&PRODUCT=Phonaro&DOMAIN=example.com&CST=2026-03-01%2009%3A00%3A00&CUT=0%20days%2001%3A00%3A00&TVM=2048&AVM=1000";
  EXPECT_STREQ(base + tail, BuildErrorReportObject(query));

  query.strAddress = "a@b.cd";
  query.bHasProductVersion = true;
  query.strProductVersion = "1.00 build 001";
  query.nMajor = 1;
  query.nBuild = 1;
  query.strOs = "2_6.1.7601";
  query.strProfileUser = "profile";
  query.strMac = "00-11-22-33-44-55";
  // The optional keys go in at two places: ADR to PVUN between HB and PRODUCT, and MAC between CUT
  // and TVM. That is why the tail is split at "&TVM". MINORV=0 is sent although the minor number
  // was not set, since one flag governs all three version numbers.
  EXPECT_STREQ(base + "&ADR=a%40b.cd&PV=1.00%20build%20001&MAJORV=1&MINORV=0&BUILDV=1&OS=2_6.1.7601&PVUN=profile" +
                   tail.Left(tail.Find("&TVM")) + "&MAC=00-11-22-33-44-55&TVM=2048&AVM=1000",
               BuildErrorReportObject(query));
  query.strReportUser = "kernel";  // the logged-on name wins over the profile's
  // The ampersand in the searched text keeps VUN from being found inside PVUN.
  EXPECT_GE(BuildErrorReportObject(query).Find("&VUN=kernel&PRODUCT"), 0);
  EXPECT_LT(BuildErrorReportObject(query).Find("PVUN"), 0);
}

TEST(ReportUrls, VersionRequestByMode) {
  TVersionQuery query;
  query.strIp = "Unresolved";
  query.strMac = "001122334455";
  EXPECT_STREQ("http://c/latestversion.aspx?requestversion=4&ip=Unresolved&mac=001122334455&vcir=1",
               BuildVersionRequestUrl("http://c", query));
  query.nMode = 2;
  query.strUser = "bob smith";
  query.bHasProductVersion = true;
  query.nMajor = 1;
  query.nMinor = 2;
  query.nBuild = 3;
  query.strUpTime = "1 days 02:03:04";
  EXPECT_STREQ(
      "http://c/latestversion.aspx?requestversion=4&ip=Unresolved&mac=001122334455&manual=yes&vcir=2"
      "&username=bob%20smith&MAJORV=1&MINORV=2&BUILDV=3&UT=1%20days%2002%3A03%3A04",
      BuildVersionRequestUrl("http://c", query));
  // The query is reused, so the optional facts are taken back one by one. The version numbers
  // still hold 1, 2 and 3; clearing the flag alone must drop their keys.
  query.nMode = 3;
  query.nRequestVersion = 5;
  query.strUser.Empty();
  query.bHasProductVersion = false;
  query.strUpTime.Empty();
  EXPECT_STREQ("http://c/latestversion.aspx?requestversion=5&ip=Unresolved&mac=001122334455&baloonclicked=yes&vcir=3",
               BuildVersionRequestUrl("http://c", query));
}

TEST(ReportUrls, WebPages) {
  // Page 5 is the given second address as it stands, without a language. Page 20 adds no path of
  // its own, so only the language follows the site's address.
  EXPECT_STREQ("http://w/help&lang=de", BuildWebPageUrlFrom("http://w", "http://v/new", 2, "de"));
  EXPECT_STREQ("http://v/new", BuildWebPageUrlFrom("http://w", "http://v/new", 5, "de"));
  EXPECT_STREQ("http://w&lang=en", BuildWebPageUrlFrom("http://w", "http://v/new", 20, "en"));
  EXPECT_STREQ("http://w/retrievepassword&lang=en", BuildWebPageUrlFrom("http://w", "", 6, "en"));
}

}  // namespace

// Slashes at both ends of the directory are dropped and single ones put back, so "//a/b//" becomes
// /a/b/, and "" and "///" both leave one slash before the name. Slashes inside the directory stay.
// A question mark in a name must be encoded, or the rest of the name would be read as a query.
TEST(ReportUrls, RemoteFileAddressesInTheOrderTheyAreTried) {
  const struct {
    const char* pszDirectory;
    const char* pszName;
    ERemoteFileForm form;
    const char* pszUrl;
  } cases[] = {
      {"/release/", "phonaro.exe", ERemoteFileForm::kSetup, "http://x.example/release/Setupphonaro.exe"},
      {"release", "phonaro.exe", ERemoteFileForm::kZip, "http://x.example/release/phonaro.exe.zip"},
      {"//a/b//", "German.lang", ERemoteFileForm::kPlain, "http://x.example/a/b/German.lang"},
      {"", "codec.dll", ERemoteFileForm::kPlain, "http://x.example/codec.dll"},
      {"///", "codec.dll", ERemoteFileForm::kZip, "http://x.example/codec.dll.zip"},
      {"new release", "my file?.dll", ERemoteFileForm::kPlain, "http://x.example/new%20release/my%20file%3F.dll"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(c.pszUrl, BuildRemoteFileUrl("http://x.example", c.pszDirectory, c.pszName, c.form)) << c.pszDirectory;
}
