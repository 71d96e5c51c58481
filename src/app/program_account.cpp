/*
 * Joins the account dialogs, the live update, the getting-started wizard, the bandwidth test and
 * the number verification to the kernel and the main window. The constructor fills one service
 * struct first and then makes the launchers from it, so a field set later would miss the wizard's
 * copy. Account values go through the session object, which reads as empty and drops writes while
 * no window is set. The callbacks hold the kernel or this object by reference, so both must
 * outlive the launchers.
 */
#include "app/program_account.h"

#include "app/report_urls.h"
#include "app/text_checks.h"
#include "app/update_check.h"
#include "base/identity.h"
#include "base/usersettings.h"
#include "kernel/kernel.h"
#include "mainwnd/caller_id_verification.h"
#include "mainwnd/main_wnd.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {
// The operator's web page that explains the bandwidth test's rating.
constexpr int kQualityRatingPage = 0;
}  // namespace

CString OperatorWebPageUrl(int nPageId) {
  return BuildWebPageUrlFrom(GetWwwUrl(), GetVersionsUrl(), nPageId, GetTranslationSet().GetLanguageCode());
}

CString CWindowAccountSession::GetAccountUserName() {
  return m_pWindow ? m_pWindow->Settings().m_strUserName : CString();
}

void CWindowAccountSession::SetAccountUserName(const CString& strUserName) {
  if (m_pWindow) m_pWindow->Settings().m_strUserName = strUserName;
}

CString CWindowAccountSession::GetAccountPassword() { return m_pWindow ? m_pWindow->GetAccountPassword() : CString(); }

void CWindowAccountSession::SetAccountPassword(const CString& strPassword) {
  if (!m_pWindow) return;
  // The window wipes the copy it is given.
  CString strCopy = strPassword;
  m_pWindow->SetAccountPassword(strCopy);
}

void CKernelBandwidthStats::SendBandwidthStats(const TBandwidthStats& stats) { m_kernel.SendBandwidthStats(stats); }

// m_bandwidthStats is declared before m_bandwidthTest, so the sender exists before the test gets
// its address and is destroyed after it. Keep that order in the class.
CProgramAccount::CProgramAccount(CKernel& kernel, CWinApp& app)
    : m_kernel(kernel), m_verifyKernel(kernel), m_bandwidthStats(kernel), m_bandwidthTest(&m_bandwidthStats) {
  m_services.pKernel = &m_kernel;
  m_services.pSession = &m_session;
  m_services.pApp = &app;
  m_services.rules = {CheckNewPasswordRule, IsValidEmailAddress};
  m_services.strProduct = GetBrandProductName();
  m_services.fnText = [](UINT nId) { return LoadResourceString(nId); };
  m_services.fnMessageBox = [](HWND hOwner, const CString& strText, const CString& strCaption, UINT nStyle) {
    return ::MessageBoxA(hOwner, strText, strCaption, nStyle);
  };
  m_pDialogs = std::make_unique<CAccountDialogs>(m_services, m_random);
  m_pLiveUpdate = std::make_unique<CLiveUpdateLauncher>(m_services, CheckForUpdate, GetClientUrl());
  TGettingStartedServices wizard;
  wizard.account = m_services;
  wizard.pRandom = &m_random;
  // The wizard's page is set up by the same m_bandwidthTest that BandwidthTest() hands out;
  // eGettingStarted tells it which place the page belongs to.
  wizard.fnSetUpBandwidth = [this](CBandwidthTestDlg& page, IDiagnosticsPort& diagnostics) {
    m_bandwidthTest.SetUpPage(page, diagnostics, CBandwidthTestServices::eGettingStarted);
  };
  m_pGettingStarted = std::make_unique<CGettingStartedLauncher>(wizard);
  // A function instead of a ready address, so the language code is read each time the page is
  // asked for.
  m_bandwidthTest.SetRatingPageUrl([] { return OperatorWebPageUrl(kQualityRatingPage); });
  MakeVerifyWizard(kernel);
}

// The wizard's call-back code is the one the window derives from the user
// name and the number; a verified number becomes the user's caller ID.
void CProgramAccount::MakeVerifyWizard(CKernel& kernel) {
  TVerifyServices verify;
  verify.pKernel = &m_verifyKernel;
  verify.fnText = m_services.fnText;
  // The user name is read when a code is made, not when the wizard is built, so a later logon is
  // taken into account.
  verify.fnMakeCode = [&kernel](const CString& strNumber) {
    return MakeVerificationCode(kernel.GetUserName(), strNumber, 4);
  };
  verify.fnKeepCallerId = [&kernel](const CString& strNumber, bool bMobile) {
    CUserSettings settings(kernel.GetLock());
    // Without loadable settings the verified number is dropped and nothing is saved.
    if (!settings.Load(kernel.GetUserName())) return;
    settings.SetCallerIdForCalls(strNumber);
    if (bMobile) settings.SetSmsOriginator(strNumber);
    settings.Save();
  };
  m_pVerifyWizard = std::make_unique<CVerifyWizardLauncher>(verify);
}

// The version server's offer as the live update's file list; the files lie
// beside the program.
bool CProgramAccount::CheckForUpdate(int nReason, const CString& strUserName, CUpdateFileList& files, CString& error) {
  char szModule[MAX_PATH] = {};
  if (GetModuleFileNameA(nullptr, szModule, MAX_PATH) == 0) return false;
  CString folder = szModule;
  // Keeps the last backslash: "C:\App\x.exe" has it at index 6, so Left(7) gives "C:\App\" and a
  // file name can be appended directly.
  folder = folder.Left(folder.ReverseFind('\\') + 1);
  bool bNewer = false;
  std::vector<TUpdateEntry> entries;
  // bNewer is not passed on: true from this method means that the server answered, and the list
  // may still be empty.
  if (!RequestLatestVersion(bNewer, unsigned(nReason), strUserName, &entries, error)) return false;
  for (const TUpdateEntry& entry : entries)
    files.Add(entry.strDirectory, entry.strName, folder + entry.strName, entry.strLocalVersion, entry.strRemoteVersion,
              int(entry.nSize), entry.bZip, entry.bSetup,
              entry.bDelete ? CUpdateFileList::kDelete : CUpdateFileList::kReplace);
  return true;
}
