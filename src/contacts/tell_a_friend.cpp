/*
 * Builds the invitation request in two steps: the sender, address and text are escaped and joined
 * into one parameter string, which then goes into the request beside the template name and product
 * code.
 */
#include "contacts/tell_a_friend.h"

namespace {

// The template the server mails the invitation from, and the product code
// of the client's requests.
const char kTemplate[] = "EEmailTellAFriendDefault";
constexpr uint16_t kProductCode = 156;

// The percent sign is replaced first. Done last, it would escape the other escapes again: "a;b"
// would become "a%3Bb" and then "a%253Bb".
CString EscapeValue(CString strValue) {
  strValue.Replace("%", "%25");
  strValue.Replace(";", "%3B");
  strValue.Replace("=", "%3D");
  return strValue;
}

}  // namespace

CString TellAFriendParameters(const TInviter& inviter, const CString& strAddress, const CString& strText) {
  const CString sender = inviter.strDisplayName.IsEmpty() ? inviter.strUserName : inviter.strDisplayName;
  CString body = strText;
  // Only the pair "\r\n" counts as a line break: "Hi\r\nAnn" becomes "Hi<BR>Ann", while a lone
  // "\n" stays. The inserted text holds none of the characters that EscapeValue changes.
  body.Replace("\r\n", "<BR>");
  return "from=" + EscapeValue(sender) + ";to=" + EscapeValue(strAddress) + ";body=" + EscapeValue(body);
}

Zel::Ng::Signalling::TSignalingValues::IEMailRequestV1 MakeTellAFriendRequest(const TInviter& inviter,
                                                                               const CString& strAddress,
                                                                               const CString& strText) {
  Zel::Ng::Signalling::TSignalingValues::IEMailRequestV1 request;
  request.strSender = inviter.strUserName;
  request.strSecondName = inviter.strEmail;
  request.strTemplate = kTemplate;
  request.strParameters = TellAFriendParameters(inviter, strAddress, strText);
  request.nValue = 0;
  request.nProduct = kProductCode;
  return request;
}
