/*
 * Builds per-user profile section names, such as "Click2Call\alice", and reads the user's own
 * phone-to-phone number from one.
 */
#include "mainwnd/account_state.h"

#include "mainwnd/profile.h"

CString UserSection(const char* pszBase, const CString& strUserName) {
  CString strSection(pszBase);
  strSection += '\\';
  strSection += strUserName;
  return strSection;
}

CString GetPhoneToPhoneOrigin(IProfile& profile, const CString& strUserName) {
  return profile.GetString(UserSection("Click2Call", strUserName), "Cli", "");
}
