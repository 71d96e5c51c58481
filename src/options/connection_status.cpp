/*
 * Turns the facts of a TConnectionInfo into the text shown on the connection page. The text is
 * built from resource strings in a fixed order: how the service is reached, then the public
 * address if it is known, then for UDP the NAT line after a blank line. A link that is not logged
 * on gets the offline line alone, and its other fields are not looked at.
 */
#include "options/connection_status.h"

#include "options/optionsres.h"
#include "shell/resourcestrings.h"

const char* CommunicationMethodName(int32_t nTransport) {
  switch (nTransport) {
    case 0:
      return "UDP";
    case 1:
      return "TCP";
    default:
      return "UNKNOWN";
  }
}

namespace {

// The NAT line, for a link over UDP; empty for a type without one.
CString NatText(uint32_t nNatType) {
  // Types 4 and 6 to 11 share one text that carries the raw number, so 7 gives the symmetric line
  // with "type 7"; 0, 5 and anything above 11 give no line.
  switch (nNatType) {
    case 1:
      return LoadResourceString(IDS_CONNECTION_NAT_NONE);
    case 2:
      return LoadResourceString(IDS_CONNECTION_NAT_CONE);
    case 3:
      return LoadResourceString(IDS_CONNECTION_NAT_PORT_RESTRICTED);
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: {
      CString strType;
      strType.Format("type %u", nNatType);
      return FormatResourceString(IDS_CONNECTION_NAT_SYMMETRIC, strType.GetString());
    }
    default:
      return CString();
  }
}

}  // namespace

CString ConnectionStatusText(const TConnectionInfo& info, const CString& strProduct) {
  if (!info.bLoggedOn) return FormatResourceString(IDS_CONNECTION_OFFLINE, strProduct.GetString());
  const char* pszTransport = CommunicationMethodName(info.nTransport);
  CString strText = info.bViaProxy ? FormatResourceString(IDS_CONNECTION_VIA_PROXY, strProduct.GetString(),
                                                          info.strProxyAddress.GetString(), pszTransport)
                                   : FormatResourceString(IDS_CONNECTION_DIRECT, strProduct.GetString(), pszTransport);
  if (!info.strPublicAddress.IsEmpty())
    strText += "\n" + FormatResourceString(IDS_CONNECTION_PUBLIC_ADDRESS, info.strPublicAddress.GetString());
  if (info.nTransport == 0) {
    const CString strNat = NatText(info.nNatType);
    if (!strNat.IsEmpty()) strText += "\n\n" + strNat;
  }
  return strText;
}
