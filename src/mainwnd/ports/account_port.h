// The account: who is logged on, the own profile, and the contact dialogs
// that act for the account.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CContact;

class IAccountPort {
 public:
  virtual ~IAccountPort() = default;

  // The account's user name (the "Accounts" "Username" setting).
  virtual CString GetUserName() = 0;
  // The own profile's display name, the user name when that is empty.
  virtual CString GetOwnDisplayName() = 0;
  // The own country (ISO 3166-1 numeric) of the own profile.
  virtual int32_t GetOwnCountry() = 0;
  virtual bool IsLoggedOn() = 0;
  // The account password, deciphered; and keeping a new one enciphered.
  virtual CString GetAccountPassword() = 0;
  virtual void SetAccountPassword(const CString& strPassword) = 0;
  // Opens the add-contact dialog prefilled (a message box when not logged
  // on); and asks the server to add a user as a contact, true when sent.
  virtual void OpenAddContactDialog(const CString& strNumber, const CString& strName, uint64_t nGroupMask) = 0;
  virtual bool AddUserContact(const CContact& contact) = 0;
};
