// The addresses and queries of the requests the shell sends to the
// operator's web servers: the crash report, the error report, the version
// request and the web pages opened in the browser. Every value put into a
// query is percent-encoded.
#pragma once

#include "afx/afxstr.h"

// Every byte but A-Z, a-z, 0-9, "-", "_", "." and "~" as "%XX" (upper-case
// hexadecimal).
CString PercentEncode(LPCTSTR pszValue);

// The crash report: client site + "/applicationcrash.aspx?v=2&error=...".
struct TCrashReportQuery {
  CString strDumpName;     // the bare dump file name
  CString strDescription;  // what the user typed, as typed
  bool bDumpWritten = false;
  CString strOs;       // "platform_major.minor.build", empty when unknown
  CString strBrowser;  // "major.minor.build" of the browser component, empty when unknown
};
CString BuildCrashReportUrl(LPCTSTR pszClientUrl, const TCrashReportQuery& query);

// Where the crash report's reply tells the dump to go.
struct TFtpTarget {
  CString strServer;
  CString strUser;
  CString strPassword;
  CString strDirectory;
};
// Reads one reply line: FTPSVR=, FTPUSER=, FTPPASS=, FTPDIR= (keys in any
// case) set their value; a later line replaces an earlier one.
void ReadCrashReplyLine(LPCTSTR pszLine, TFtpTarget& target);
// True when the host is the product's domain or a name inside it ("ftp." +
// domain), compared without regard to case. Only such servers receive a
// dump.
bool IsHostInDomain(LPCTSTR pszHost, LPCTSTR pszDomain);

// The facts of a crash that name its dump.
struct TDumpFacts {
  CString strProgramFolder;  // ends with a backslash
  CString strProduct;
  CString strVersion;
  CString strUser;
  CString strComputer;
  CString strIp;
  int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0;
};
// "product(version) user@computer(ip) (yyyy-mm-dd hh.mm).dmp"
CString BuildDumpName(const TDumpFacts& facts);

// The error report's object name "MailTextV2.aspx?subject=..." with the
// facts of the client. Empty texts of the optional keys leave them out.
struct TErrorReportQuery {
  CString strSubject;
  CString strIp;
  CString strUser;
  CString strComputer;
  CString strTime;
  int nHeartbeatMs = 0;
  CString strAddress;  // ADR, optional
  bool bHasProductVersion = false;
  CString strProductVersion;  // PV
  int nMajor = 0, nMinor = 0, nBuild = 0;
  CString strOs;           // optional
  CString strBrowser;      // BV, optional
  CString strUpTime;       // UT, optional
  CString strReportUser;   // VUN, optional
  CString strProfileUser;  // PVUN, used only without VUN
  CString strProduct;
  CString strDomain;
  CString strStartTime;   // CST
  CString strClientUpTime;  // CUT
  CString strMac;         // optional
  double dTotalVirtualMb = 0;
  double dAvailableVirtualMb = 0;
};
CString BuildErrorReportObject(const TErrorReportQuery& query);

// The version request: client site + "/latestversion.aspx?requestversion=...".
struct TVersionQuery {
  int nRequestVersion = 4;
  CString strIp;
  CString strMac;  // twelve hexadecimal digits, may be empty
  unsigned nMode = 1;  // 1 background, 2 asked by the user, 3 after a balloon click
  CString strUser;  // optional
  bool bHasProductVersion = false;
  int nMajor = 0, nMinor = 0, nBuild = 0;
  CString strSpecialBuild;  // optional
  CString strOs;            // optional
  CString strBrowser;       // optional
  CString strUpTime;        // optional
};
CString BuildVersionRequestUrl(LPCTSTR pszClientUrl, const TVersionQuery& query);

// The address of one of the operator's web pages by page id: the www site,
// the page's path, "&lang=" and the language code; page 5 is the versions
// address alone.
CString BuildWebPageUrlFrom(LPCTSTR pszWwwUrl, LPCTSTR pszVersionsUrl, int nPageId, LPCTSTR pszLanguageCode);

// The three places a file of a release may be downloaded from, in the order
// they are tried: client site + directory + "/Setup" + name, the same with
// "/" + name + ".zip", and "/" + name. The directory loses its "/" at both
// ends and gets one in front when something is left; the name and the
// directory's parts are percent-encoded.
enum class ERemoteFileForm { kSetup, kZip, kPlain };
CString BuildRemoteFileUrl(LPCTSTR pszClientUrl, LPCTSTR pszDirectory, LPCTSTR pszName, ERemoteFileForm form);
