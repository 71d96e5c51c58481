// The product's identity: the company and product names of the program's
// version resource, the edition name, the product's internet domain, the
// base addresses of the operator's web sites built from it, the version
// servers, and the numeric product codes of the signalling messages.
//
// Each text is computed once and kept for the life of the program. Site
// addresses are a scheme, "://" and a host, with no trailing slash; callers
// append paths that begin with a slash.
//
// For tests the operator's servers can be moved with environment variables
// read at first use: PHONARO_PRODUCT_DOMAIN replaces the domain,
// PHONARO_SITE_URL ("http://127.0.0.1:8080") replaces the scheme and host of
// every web site, PHONARO_VERSION_SERVERS ("host" or "host1;host2")
// names the version servers, and PHONARO_BANDWIDTH_SERVER ("host" or
// "host:port") the bandwidth-test server.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CFileVersion;

CString GetProductDomain();
// From the version resource; a missing value falls back to the name built
// into the program, with a CRITICAL log line.
CString GetBrandCompanyName();
CString GetBrandProductName();
CString GetEditionName();

CString GetClientUrl();
CString GetCommonUrl();
CString GetWwwUrl();
// The account site's automatic logon page.
CString GetAutoLogonUrl();
CString GetErrorPageUrl();
CString GetVersionsUrl();
// Host name of version server 1 or 2 (nIndex 0 or 1).
CString GetVersionServerName(int nIndex);
// The bandwidth-test server: its host name and TCP port.
void GetBandwidthTestServer(CString& strHost, uint16_t& nPort);
// The WAN quality test's configuration name and the operator's name server
// that answers it (tests name the server's address with
// PHONARO_WAN_DNS_SERVER).
CString GetWanConfigName();
CString GetOperatorDnsServer();

// Bounds in seconds of the random wait between background update checks.
void GetUpdateCheckIntervals(int& nLowerSeconds, int& nUpperSeconds);
int GetProductInfoCode1();
int GetProductInfoCode2();
int GetWxxInfoCode();

// A string value of a version resource, or the fallback with a CRITICAL log
// line when the resource lacks it. The identity getters use it on the
// program's own resource.
CString ReadIdentityValue(CFileVersion& version, LPCTSTR pszName, LPCTSTR pszFallback);
