/*
 * Reaches the Windows firewall through COM, from the manager to the local policy to the current
 * profile, and keeps only the profile. Init must succeed before the other methods do real work;
 * until then each returns a fixed answer. The calling thread must have COM initialised, otherwise
 * the manager cannot be created and Init reports that no firewall is present. AddFirewallException
 * runs the whole sequence for this program on a local CFirewallControl, whose destructor releases
 * the profile.
 */
#include "app/firewall_control.h"

#include <windows.h>

// The firewall's class and interface ids are defined here, in this file
// alone: the import library does not carry them.
#include <initguid.h>
#include <netfw.h>
#include <oleauto.h>

#include "app/system_facts.h"
#include "base/identity.h"
#include "ui/extmsgbox.h"

namespace {

// A text for the firewall, in the program's code page.
class CWideText {
 public:
  // The first call returns the length with the terminating null, and SysAllocStringLen adds room
  // for a null itself, hence the minus one. "abc" gives 4: three characters are allocated, and the
  // second call writes four. On failure Get() returns null, which the callers test.
  explicit CWideText(const CString& strText) {
    const int nLength = MultiByteToWideChar(CP_ACP, 0, strText, -1, nullptr, 0);
    if (nLength <= 0) return;
    m_bstr = SysAllocStringLen(nullptr, UINT(nLength - 1));
    if (m_bstr) MultiByteToWideChar(CP_ACP, 0, strText, -1, m_bstr, nLength);
  }
  // SysFreeString accepts null, so a failed conversion needs no check here.
  ~CWideText() { SysFreeString(m_bstr); }
  CWideText(const CWideText&) = delete;
  CWideText& operator=(const CWideText&) = delete;
  BSTR Get() const { return m_bstr; }

 private:
  BSTR m_bstr = nullptr;
};

// The caller owns the returned reference and must release it; null means the list could not be
// read.
INetFwAuthorizedApplications* AuthorizedApplications(INetFwProfile* pProfile) {
  INetFwAuthorizedApplications* pApplications = nullptr;
  if (FAILED(pProfile->get_AuthorizedApplications(&pApplications))) return nullptr;
  return pApplications;
}

}  // namespace

bool CFirewallControl::Init(CString& strError) {
  // Drops the profile of an earlier Init, so that a repeated call does not leak its reference.
  Close();
  INetFwMgr* pManager = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_NetFwMgr, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwMgr,
                                 reinterpret_cast<void**>(&pManager)))) {
    INetFwPolicy* pPolicy = nullptr;
    if (SUCCEEDED(pManager->get_LocalPolicy(&pPolicy))) {
      // The pointer is null after any failed step, so the single test below covers the manager,
      // the policy and the profile.
      if (FAILED(pPolicy->get_CurrentProfile(&m_pProfile))) m_pProfile = nullptr;
      pPolicy->Release();
    }
    pManager->Release();
  }
  if (!m_pProfile) {
    strError += "CFirewallControl::Init - No firewall present";
    return false;
  }
  m_bInitialized = true;
  return true;
}

void CFirewallControl::Close() {
  if (m_pProfile) m_pProfile->Release();
  m_pProfile = nullptr;
  m_bInitialized = false;
}

bool CFirewallControl::IsFirewallEnabled() {
  if (!m_bInitialized) return false;
  VARIANT_BOOL bEnabled = VARIANT_FALSE;
  return SUCCEEDED(m_pProfile->get_FirewallEnabled(&bEnabled)) && bEnabled != VARIANT_FALSE;
}

bool CFirewallControl::AreExceptionsAllowed() {
  if (!m_bInitialized) return true;
  VARIANT_BOOL bNotAllowed = VARIANT_FALSE;
  // The interface asks the opposite question, so the answer is negated; a failed read counts as
  // allowed.
  return !(SUCCEEDED(m_pProfile->get_ExceptionsNotAllowed(&bNotAllowed)) && bNotAllowed != VARIANT_FALSE);
}

bool CFirewallControl::AllowExceptions() {
  if (!m_bInitialized) return true;
  return SUCCEEDED(m_pProfile->put_ExceptionsNotAllowed(VARIANT_FALSE));
}

bool CFirewallControl::IsApplicationAuthorized(const CString& strPath) {
  if (!m_bInitialized) return true;
  INetFwAuthorizedApplications* pApplications = AuthorizedApplications(m_pProfile);
  if (!pApplications) return false;
  bool bAuthorized = false;
  CWideText path(strPath);
  INetFwAuthorizedApplication* pApplication = nullptr;
  // Item fails for a path that is not in the list. An entry that is present but disabled also
  // counts as not authorised, so AddFirewallException then replaces it.
  if (path.Get() && SUCCEEDED(pApplications->Item(path.Get(), &pApplication)) && pApplication) {
    VARIANT_BOOL bEnabled = VARIANT_FALSE;
    bAuthorized = SUCCEEDED(pApplication->get_Enabled(&bEnabled)) && bEnabled != VARIANT_FALSE;
    pApplication->Release();
  }
  pApplications->Release();
  return bAuthorized;
}

bool CFirewallControl::AddApplication(const CString& strPath, const CString& strName) {
  if (!m_bInitialized) return false;
  INetFwAuthorizedApplications* pApplications = AuthorizedApplications(m_pProfile);
  if (!pApplications) return false;
  CWideText path(strPath);
  CWideText name(strName);
  bool bAdded = false;
  if (path.Get() && name.Get()) {
    pApplications->Remove(path.Get());  // an old entry may or may not be there
    INetFwAuthorizedApplication* pApplication = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_NetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_INetFwAuthorizedApplication, reinterpret_cast<void**>(&pApplication)))) {
      // The path and the name must be set before Add; the chain stops at the first step that
      // fails.
      bAdded = SUCCEEDED(pApplication->put_ProcessImageFileName(path.Get())) &&
               SUCCEEDED(pApplication->put_Name(name.Get())) && SUCCEEDED(pApplications->Add(pApplication));
      pApplication->Release();
    }
  }
  pApplications->Release();
  return bAdded;
}

void AddFirewallException() {
  CFirewallControl firewall;
  CString error;
  if (!firewall.Init(error)) return;
  const CString path = GetModulePath(true);
  // The order of the conditions does the work: the program is added only when it is not yet
  // authorised, and the user is told only when adding failed while the firewall is on. With the
  // firewall off, the entry is still attempted.
  if (!firewall.IsApplicationAuthorized(path) && !firewall.AddApplication(path, GetBrandProductName()) &&
      firewall.IsFirewallEnabled())
    ExtendedMessageBox(nullptr, "FireWall axceptionlist add failed",
                       "Sorry, adjustment of the firewall failed, please verify your exceptionlist in the Windows "
                       "firewall",
                       "Firewall modification failed", MB_ICONERROR | eMsgBoxDontTellAgain);
  // Here the firewall's state comes first, so the exceptions setting is changed only while the
  // firewall is on.
  if (firewall.IsFirewallEnabled() && !firewall.AreExceptionsAllowed() && !firewall.AllowExceptions())
    ExtendedMessageBox(nullptr, "", "Sorry, adjustment of the firewall failed, please modify the settings manually",
                       "Firewall modification failed", MB_ICONERROR | eMsgBoxDontTellAgain);
}
