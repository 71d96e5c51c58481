/*
 * Builds request addresses as plain text and reads the crash report's reply; nothing here touches
 * the network. Each builder starts from a site or object name and appends its keys in a fixed
 * order, with the small helpers doing the joining and PercentEncode guarding the values. Some keys
 * are sent even when empty, others vanish, and that choice is made key by key through AppendKey or
 * AppendOptional.
 */
#include "app/report_urls.h"

namespace {

// Only the value is encoded, so the key must be plain text already. The "&" is written
// unconditionally, which means the first parameter has to be in the address before this is called.
// An empty value still leaves "&key=".
void AppendKey(CString& url, LPCTSTR pszKey, LPCTSTR pszValue) {
  url += "&";
  url += pszKey;
  url += "=";
  url += PercentEncode(pszValue);
}

void AppendOptional(CString& url, LPCTSTR pszKey, const CString& value) {
  if (!value.IsEmpty()) AppendKey(url, pszKey, value);
}

CString Number(int n) {
  CString text;
  text.Format("%d", n);
  return text;
}

bool StartsWithNoCase(const CString& text, LPCTSTR pszPrefix) {
  const CString prefix(pszPrefix);
  // The length is tested first so that a text shorter than the prefix fails at once.
  return text.GetLength() >= prefix.GetLength() && text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

}  // namespace

CString PercentEncode(LPCTSTR pszValue) {
  static const char kHex[] = "0123456789ABCDEF";
  CString out;
  // A null value counts as empty. Reading the bytes as unsigned keeps c >> 4 within 0 to 15; a
  // negative char would index outside kHex. Byte 0xE9 gives digits 14 and 9, so "%E9", and a blank
  // gives "%20".
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(pszValue ? pszValue : ""); *p; ++p) {
    const unsigned char c = *p;
    const bool bPlain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == '~';
    if (bPlain) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

CString BuildCrashReportUrl(LPCTSTR pszClientUrl, const TCrashReportQuery& query) {
  CString url(pszClientUrl);
  url += "/applicationcrash.aspx?v=2";
  // The name, the description and the yes or no are sent in every report, even when a text is
  // empty; only the system and browser facts drop out.
  AppendKey(url, "error", query.strDumpName);
  AppendKey(url, "info", query.strDescription);
  AppendKey(url, "dump", query.bDumpWritten ? "yes" : "no");
  AppendOptional(url, "OS", query.strOs);
  AppendOptional(url, "BV", query.strBrowser);
  return url;
}

void ReadCrashReplyLine(LPCTSTR pszLine, TFtpTarget& target) {
  const CString line(pszLine);
  // Each Mid offset is the length of its key with the "=": 7 for "FTPSVR=", 8 for "FTPUSER=". So
  // "ftpdir=dumps" stores "dumps". The rest of the line is taken untrimmed, and a line with
  // another key changes nothing.
  if (StartsWithNoCase(line, "FTPSVR="))
    target.strServer = line.Mid(7);
  else if (StartsWithNoCase(line, "FTPUSER="))
    target.strUser = line.Mid(8);
  else if (StartsWithNoCase(line, "FTPPASS="))
    target.strPassword = line.Mid(8);
  else if (StartsWithNoCase(line, "FTPDIR="))
    target.strDirectory = line.Mid(7);
}

bool IsHostInDomain(LPCTSTR pszHost, LPCTSTR pszDomain) {
  const CString host(pszHost);
  const CString domain(pszDomain);
  if (host.IsEmpty() || domain.IsEmpty()) return false;
  if (host.CompareNoCase(domain) == 0) return true;
  // The dot in front makes the match stop at a name boundary: for the domain "b.c" the host
  // "a.b.c" passes and "ab.c" does not. An empty host or domain has already been refused.
  const CString suffix = "." + domain;
  return host.GetLength() > suffix.GetLength() && host.Right(suffix.GetLength()).CompareNoCase(suffix) == 0;
}

CString BuildDumpName(const TDumpFacts& facts) {
  CString name;
  // Month, day, hour and minute are padded to two digits, so month 3 becomes "03". A dot parts
  // hour and minute because Windows file names cannot hold a colon. The program folder is not part
  // of the result.
  name.Format("%s(%s) %s@%s(%s) (%d-%.2d-%.2d %.2d.%.2d).dmp", facts.strProduct.GetString(),
              facts.strVersion.GetString(), facts.strUser.GetString(), facts.strComputer.GetString(),
              facts.strIp.GetString(), facts.nYear, facts.nMonth, facts.nDay, facts.nHour, facts.nMinute);
  return name;
}

CString BuildErrorReportObject(const TErrorReportQuery& query) {
  // The subject follows the "?" directly, which is what lets the later keys start with "&".
  CString object = "MailTextV2.aspx?subject=" + PercentEncode(query.strSubject);
  AppendKey(object, "ip", query.strIp);
  AppendKey(object, "user", query.strUser);
  AppendKey(object, "cp", query.strComputer);
  AppendKey(object, "time", query.strTime);
  AppendKey(object, "HB", Number(query.nHeartbeatMs));
  AppendOptional(object, "ADR", query.strAddress);
  if (query.bHasProductVersion) {
    AppendKey(object, "PV", query.strProductVersion);
    AppendKey(object, "MAJORV", Number(query.nMajor));
    AppendKey(object, "MINORV", Number(query.nMinor));
    AppendKey(object, "BUILDV", Number(query.nBuild));
  }
  AppendOptional(object, "OS", query.strOs);
  AppendOptional(object, "BV", query.strBrowser);
  AppendOptional(object, "UT", query.strUpTime);
  // At most one of the two user keys is sent: the report user wins, and the profile user stands in
  // only when that is empty.
  if (!query.strReportUser.IsEmpty())
    AppendKey(object, "VUN", query.strReportUser);
  else
    AppendOptional(object, "PVUN", query.strProfileUser);
  AppendKey(object, "PRODUCT", query.strProduct);
  AppendKey(object, "DOMAIN", query.strDomain);
  AppendKey(object, "CST", query.strStartTime);
  AppendKey(object, "CUT", query.strClientUpTime);
  AppendOptional(object, "MAC", query.strMac);
  CString megabytes;
  // Rounded to whole megabytes without a decimal point: 2047.6 is sent as "2048".
  megabytes.Format("%.0f", query.dTotalVirtualMb);
  AppendKey(object, "TVM", megabytes);
  megabytes.Format("%.0f", query.dAvailableVirtualMb);
  AppendKey(object, "AVM", megabytes);
  return object;
}

CString BuildVersionRequestUrl(LPCTSTR pszClientUrl, const TVersionQuery& query) {
  CString url(pszClientUrl);
  url += "/latestversion.aspx?requestversion=" + PercentEncode(Number(query.nRequestVersion));
  AppendKey(url, "ip", query.strIp);
  AppendKey(url, "mac", query.strMac);
  // Modes 2 and 3 add a key of their own, and the number itself follows as "vcir" in every mode.
  // Mode 2 gives "&manual=yes&vcir=2", mode 1 just "&vcir=1".
  if (query.nMode == 2) AppendKey(url, "manual", "yes");
  if (query.nMode == 3) AppendKey(url, "baloonclicked", "yes");
  CString mode;
  mode.Format("%u", query.nMode);
  AppendKey(url, "vcir", mode);
  AppendOptional(url, "username", query.strUser);
  if (query.bHasProductVersion) {
    AppendKey(url, "MAJORV", Number(query.nMajor));
    AppendKey(url, "MINORV", Number(query.nMinor));
    AppendKey(url, "BUILDV", Number(query.nBuild));
  }
  AppendOptional(url, "specialbuild", query.strSpecialBuild);
  AppendOptional(url, "OS", query.strOs);
  AppendOptional(url, "BV", query.strBrowser);
  AppendOptional(url, "UT", query.strUpTime);
  return url;
}

CString BuildWebPageUrlFrom(LPCTSTR pszWwwUrl, LPCTSTR pszVersionsUrl, int nPageId, LPCTSTR pszLanguageCode) {
  if (nPageId == 5) return pszVersionsUrl;
  // Indexed by page id, 0 to 15. The null at index 5 holds the place of the page answered above,
  // so that later ids keep their positions; new paths belong at the end. An id outside the table
  // gets no path, only the language.
  static const char* const kPaths[] = {
      "/qualityrating", "/directcall", "/help",      "/faq",      "/feedback", nullptr,   "/retrievepassword",
      "/rates",         "/callforwarding", "/directcall", "/areacode", "/",        "/",       "/",
      "/incomingnumber", "/",
  };
  CString url(pszWwwUrl);
  if (nPageId >= 0 && nPageId < int(sizeof(kPaths) / sizeof(kPaths[0])) && kPaths[nPageId]) url += kPaths[nPageId];
  url += "&lang=";
  url += PercentEncode(pszLanguageCode);
  return url;
}

CString BuildRemoteFileUrl(LPCTSTR pszClientUrl, LPCTSTR pszDirectory, LPCTSTR pszName, ERemoteFileForm form) {
  CString directory(pszDirectory);
  directory.Trim('/');
  CString path;
  // Each part of the directory is encoded on its own; the separators stay.
  int nStart = 0;
  // For "/a b/c/" the trim leaves "a b/c", and the loop adds "/a%20b" and then "/c". The last part
  // has no slash after it, so its end is the text's length, and nStart then passes that length and
  // ends the loop. An empty directory adds nothing, not even a slash.
  while (!directory.IsEmpty() && nStart <= directory.GetLength()) {
    int nSlash = directory.Find('/', nStart);
    if (nSlash < 0) nSlash = directory.GetLength();
    path += "/" + PercentEncode(directory.Mid(nStart, nSlash - nStart));
    nStart = nSlash + 1;
  }
  const CString name = PercentEncode(pszName);
  switch (form) {
    // The name joins "Setup" with no separator: "1.2.exe" becomes "/Setup1.2.exe".
    case ERemoteFileForm::kSetup: return CString(pszClientUrl) + path + "/Setup" + name;
    case ERemoteFileForm::kZip: return CString(pszClientUrl) + path + "/" + name + ".zip";
    case ERemoteFileForm::kPlain: break;
  }
  return CString(pszClientUrl) + path + "/" + name;
}
