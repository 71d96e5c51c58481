// The mail request that asks the operator's server to invite someone by
// e-mail on the user's behalf, from the server's tell-a-friend template.
#pragma once

#include "afx/afxstr.h"
#include "signalling/ie_values.h"

// The user's own record as the request names the sender.
struct TInviter {
  CString strUserName;
  CString strDisplayName;
  CString strEmail;
};

// The template's parameters "from=...;to=...;body=...": the sender's display
// name (the user name when it is empty), the invited address and the text
// with its line breaks written as "<BR>". Each value is escaped ("%" as
// "%25", ";" as "%3B", "=" as "%3D") so that no value can end its field or
// add one of its own.
CString TellAFriendParameters(const TInviter& inviter, const CString& strAddress, const CString& strText);

Zel::Ng::Signalling::TSignalingValues::IEMailRequestV1 MakeTellAFriendRequest(const TInviter& inviter,
                                                                               const CString& strAddress,
                                                                               const CString& strText);
