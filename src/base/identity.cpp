/*
 * Supplies the product's names, site addresses and server hosts. Names come from the version
 * resource with build-time fallbacks; hosts are built from the product domain unless an
 * environment variable overrides them. Values held in function statics are settled at the first
 * call, so an override must be set before then, while the remaining getters look at their own
 * variable on each call.
 */
#include "base/identity.h"

#include <cstdlib>

#include "base/fileversion.h"
#include "base/zelbase.h"
#include "version.h"

namespace {

constexpr char kDefaultDomain[] = "phonaro.example";

// The value of an environment variable; empty when it is not set.
CString Environment(LPCTSTR pszName) {
  char szValue[1024];
  const DWORD dwLength = GetEnvironmentVariableA(pszName, szValue, sizeof(szValue));
  // When the value does not fit, the call returns the size needed, so a value of 1024 or more
  // characters counts as not set.
  return dwLength > 0 && dwLength < sizeof(szValue) ? CString(szValue) : CString();
}

// scheme://label.domain, or the test override of every site.
CString SiteUrl(LPCTSTR pszScheme, LPCTSTR pszLabel) {
  const CString strOverride = Environment("PHONARO_SITE_URL");
  if (!strOverride.IsEmpty()) return strOverride;
  CString strUrl;
  strUrl.Format("%s://%s.%s", pszScheme, pszLabel, GetProductDomain().GetString());
  return strUrl;
}

}  // namespace

// An empty value in the resource is treated like a missing one, so the caller gets the fallback in
// both cases.
CString ReadIdentityValue(CFileVersion& version, LPCTSTR pszName, LPCTSTR pszFallback) {
  CString strValue;
  if (version.QueryStringValue(strValue, pszName) && !strValue.IsEmpty()) return strValue;
  // A program built without a version resource (a test program) takes the
  // build's own names quietly; only a resource that lacks the name is a fault.
  if (!version.IsLoaded()) return pszFallback;
  CZelBase log;
  log.Log(SEVERITY_CRITICAL, "The version resource has no %s; the product identity uses \"%s\"", pszName,
          pszFallback);
  return pszFallback;
}

CString GetProductDomain() {
  static const CString s_strDomain = [] {
    const CString strOverride = Environment("PHONARO_PRODUCT_DOMAIN");
    return strOverride.IsEmpty() ? CString(kDefaultDomain) : strOverride;
  }();
  return s_strDomain;
}

CString GetBrandCompanyName() {
  // The static also limits the log line for a missing name to one per process, as the lookup is
  // not repeated.
  static const CString s_strName = ReadIdentityValue(*GetFileVersionST(), "CompanyName", PHONARO_COMPANY_NAME);
  return s_strName;
}

CString GetBrandProductName() {
  static const CString s_strName = ReadIdentityValue(*GetFileVersionST(), "ProductName", PHONARO_PRODUCT_NAME);
  return s_strName;
}

CString GetEditionName() { return "Talqo Pro"; }

CString GetClientUrl() {
  static const CString s_strUrl = SiteUrl("http", "client");
  return s_strUrl;
}

CString GetCommonUrl() {
  static const CString s_strUrl = SiteUrl("http", "common");
  return s_strUrl;
}

CString GetWwwUrl() {
  static const CString s_strUrl = SiteUrl("http", "www");
  return s_strUrl;
}

CString GetAutoLogonUrl() {
  // The path is appended to a site override as well, so the override must not end in a slash.
  static const CString s_strUrl = SiteUrl("https", "my") + "/clx/autologon.php";
  return s_strUrl;
}

CString GetErrorPageUrl() { return GetWwwUrl() + "/errors/default.php"; }

CString GetVersionsUrl() { return SiteUrl("http", "versions"); }

// Index 0 means the first server and any other index the second. An override of "a;b" gives "a" or
// "b" accordingly; one without a semicolon serves for both.
CString GetVersionServerName(int nIndex) {
  const CString strOverride = Environment("PHONARO_VERSION_SERVERS");
  if (!strOverride.IsEmpty()) {
    const int nSeparator = strOverride.Find(';');
    if (nSeparator < 0) return strOverride;
    return nIndex == 0 ? strOverride.Left(nSeparator) : strOverride.Mid(nSeparator + 1);
  }
  CString strName;
  strName.Format("versionserver%d.%s", nIndex == 0 ? 1 : 2, GetProductDomain().GetString());
  return strName;
}

CString GetWanConfigName() { return "wanquality." + GetProductDomain(); }

CString GetOperatorDnsServer() {
  const CString strOverride = Environment("PHONARO_WAN_DNS_SERVER");
  return strOverride.IsEmpty() ? "dns." + GetProductDomain() : strOverride;
}

void GetBandwidthTestServer(CString& strHost, uint16_t& nPort) {
  // Set before anything is parsed, so each early return and each unusable port leaves a valid
  // value. "host:8443" gives port 8443, whereas "host", "host:0", "host:abc" and "host:70000" keep
  // 443.
  nPort = 443;
  const CString strOverride = Environment("PHONARO_BANDWIDTH_SERVER");
  if (strOverride.IsEmpty()) {
    strHost = "bandwidthtest." + GetProductDomain();
    return;
  }
  const int nColon = strOverride.Find(':');
  strHost = nColon < 0 ? strOverride : strOverride.Left(nColon);
  if (nColon < 0) return;
  const unsigned long nValue = strtoul(strOverride.Mid(nColon + 1), nullptr, 10);
  if (nValue > 0 && nValue <= 65535) nPort = uint16_t(nValue);
}

void GetUpdateCheckIntervals(int& nLowerSeconds, int& nUpperSeconds) {
  // The range runs from one hour to one day.
  nLowerSeconds = 3600;
  nUpperSeconds = 86400;
}

int GetProductInfoCode1() { return 100; }
int GetProductInfoCode2() { return 580; }
int GetWxxInfoCode() { return 156; }
