// The Windows firewall's current profile through its COM interfaces:
// whether it is on, whether it allows exceptions, and whether a program is
// among its authorised applications. Without a firewall every query gives
// the answer that makes the caller do nothing.
#pragma once

#include "afx/afxstr.h"

struct INetFwProfile;

class CFirewallControl {
 public:
  CFirewallControl() = default;
  ~CFirewallControl() { Close(); }
  CFirewallControl(const CFirewallControl&) = delete;
  CFirewallControl& operator=(const CFirewallControl&) = delete;

  // Connects to the current profile; on failure appends why to strError.
  bool Init(CString& strError);
  void Close();
  bool IsInitialized() const { return m_bInitialized; }

  bool IsFirewallEnabled();                           // false without a profile
  bool AreExceptionsAllowed();                        // true without a profile
  bool AllowExceptions();                             // true without a profile
  bool IsApplicationAuthorized(const CString& strPath);  // true without a profile
  // Replaces any entry of the path by one under the name.
  bool AddApplication(const CString& strPath, const CString& strName);

 private:
  bool m_bInitialized = false;
  INetFwProfile* m_pProfile = nullptr;
};

// Puts this program among the firewall's authorised applications and lets
// the firewall allow exceptions, telling the user (once, if they wish)
// when that fails.
void AddFirewallException();
