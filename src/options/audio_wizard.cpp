/*
 * Runs a modal dialog that shows one of five child pages at a time. RunAudioWizard seeds it with
 * the window's device names, and writes names back only when the dialog ends with IDOK. ShowPage
 * makes each page change: it swaps the visible child window, then EnterPage ends neighbouring
 * tests, hands device names over and starts the new page's test. The parameters have to be set
 * before DoModal, because OnInitDialog chooses the welcome page from them.
 */
#include "options/audio_wizard.h"

#include "base/identity.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "options/optionsres.h"
#include "options/program_icon.h"
#include "options/wizard_band.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

namespace {

// The length of the verification recording the main window asks for.
constexpr int kRecordingSeconds = 10;
// The program's logo over the left band.
constexpr UINT kLogoResource = IDB_AUDIO_WIZARD_BANNER;
// Indexed by the page constants, so the order here must follow kWelcome = 0 to kFinish = 4.
// OnPaint replaces entry 0 in no-audio mode.
const UINT kPageTitles[CAudioWizard::kPageCount] = {IDS_WIZARD_TITLE_WELCOME, IDS_WIZARD_TITLE_SPEAKER,
                                                     IDS_WIZARD_TITLE_MICROPHONE, IDS_WIZARD_TITLE_VERIFY,
                                                     IDS_WIZARD_TITLE_FINISH};

}  // namespace

// The text pages.

BOOL CAudioWizardTextPage::OnInitDialog() {
  CChildDialog::OnInitDialog();
  TranslateWindow(this, false);
  return TRUE;
}

BOOL CAudioWizardTextPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only a click notification from this page's own close button ends it; other commands go on to
  // the base class, which dispatches them through the message map.
  if (LOWORD(wParam) == m_nCloseButton && HIWORD(wParam) == BN_CLICKED) {
    EndDialog(IDOK);
    return TRUE;
  }
  return CChildDialog::OnCommand(wParam, lParam);
}

BEGIN_MESSAGE_MAP(CAudioWizardWelcomeDlg, CAudioWizardTextPage)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioWizardWelcomeDlg::CAudioWizardWelcomeDlg() : CAudioWizardTextPage(IDD_AUDIO_WIZARD_WELCOME, IDC_WIZARD_CLOSE) {}

void CAudioWizardWelcomeDlg::OnPaint() {
  CPaintDC dc(this);
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT1, LoadResourceString(IDS_WIZARD_CLICK_NEXT));
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT2, LoadResourceString(IDS_WIZARD_PLUG_IN));
}

CAudioWizardNoAudioWelcome::CAudioWizardNoAudioWelcome()
    : CAudioWizardTextPage(IDD_AUDIO_WIZARD_NO_AUDIO, IDC_WIZARD_NO_AUDIO_CLOSE) {}

BEGIN_MESSAGE_MAP(CAudioWizardFinishDlg, CAudioWizardTextPage)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CAudioWizardFinishDlg::CAudioWizardFinishDlg() : CAudioWizardTextPage(IDD_AUDIO_WIZARD_FINISH, IDC_WIZARD_CLOSE) {}

BOOL CAudioWizardFinishDlg::OnInitDialog() {
  CAudioWizardTextPage::OnInitDialog();
  CString strTuned;
  // Format takes variadic arguments, so the product name is passed as a plain character pointer.
  strTuned.Format(LoadResourceString(IDS_WIZARD_TUNED), GetBrandProductName().GetString());
  SetDlgItemText(IDC_WIZARD_FINISH_TEXT, strTuned);
  return TRUE;
}

void CAudioWizardFinishDlg::SetText(const CString& strText) {
  m_strText = strText;
  // The text may arrive before the window exists; it is then just stored and the first paint picks
  // it up.
  if (m_hWnd) Invalidate();
}

void CAudioWizardFinishDlg::OnPaint() {
  CPaintDC dc(this);
  DrawWizardText(this, &dc, m_html, IDC_WIZARD_TEXT1, m_strText);
}

// The frame.

BEGIN_MESSAGE_MAP(CAudioWizard, CDialog)
  ON_BN_CLICKED(IDC_WIZARD_NEXT, OnNext)
  ON_BN_CLICKED(IDC_WIZARD_BACK, OnBackButton)
  ON_BN_CLICKED(IDC_WIZARD_DONT_SHOW, OnDontShow)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CAudioWizard::CAudioWizard(CWnd* pParent) : CDialog(IDD_AUDIO_WIZARD, pParent) {}

// The log and the lock are kept as raw pointers, handed on to the three test pages and not deleted
// here, so they must outlive the wizard.
void CAudioWizard::SetParameters(CZelBase* pLog, CSyncObject* pLock, const CString& strInput,
                                 const CString& strOutput, const CString& strRing, int nRecordingSeconds,
                                 bool bNoAudio) {
  m_pLog = pLog;
  m_pLock = pLock;
  m_strInput = strInput;
  m_strOutput = strOutput;
  m_strRing = strRing;
  m_nRecordingSeconds = nRecordingSeconds;
  m_bNoAudio = bNoAudio;
  m_speakerPage.SetParameters(pLog, pLock);
  m_microphonePage.SetParameters(pLog, pLock);
  m_verifyPage.SetParameters(pLog, pLock, nRecordingSeconds);
}

// The page becomes a child of the area control, so its position is relative to that control. It
// starts hidden, and ShowPage reveals it when its turn comes.
void CAudioWizard::CreatePage(CChildDialog& page, UINT nTemplate) {
  page.Create(nTemplate, GetDlgItem(IDC_WIZARD_PAGE_AREA));
  page.ShowWindow(SW_HIDE);
}

BOOL CAudioWizard::OnInitDialog() {
  CDialog::OnInitDialog();
  // Only one of the two welcome pages gets a window. The m_apPages[kWelcome] entry below must be
  // chosen by the same flag, or ShowPage would work on a page without a window.
  if (m_bNoAudio)
    CreatePage(m_noAudioPage, IDD_AUDIO_WIZARD_NO_AUDIO);
  else
    CreatePage(m_welcomePage, IDD_AUDIO_WIZARD_WELCOME);
  CreatePage(m_speakerPage, IDD_AUDIO_WIZARD_SPEAKER);
  CreatePage(m_microphonePage, IDD_AUDIO_WIZARD_MICROPHONE);
  CreatePage(m_verifyPage, IDD_AUDIO_WIZARD_VERIFY);
  CreatePage(m_finishPage, IDD_AUDIO_WIZARD_FINISH);
  GetDlgItem(IDC_WIZARD_DONT_SHOW)->ShowWindow(m_bNoAudio ? SW_SHOW : SW_HIDE);
  // The cast gives both arms of the conditional a common type, since the two page classes are not
  // derived from one another.
  m_apPages[kWelcome] = m_bNoAudio ? static_cast<CChildDialog*>(&m_noAudioPage) : &m_welcomePage;
  m_apPages[kSpeaker] = &m_speakerPage;
  m_apPages[kMicrophone] = &m_microphonePage;
  m_apPages[kVerify] = &m_verifyPage;
  m_apPages[kFinish] = &m_finishPage;
  SetProgramIcon(*this);
  CheckDlgButton(IDC_WIZARD_DONT_SHOW, m_bDontShowAgain ? BST_CHECKED : BST_UNCHECKED);
  TranslateWindow(this, false);
  m_header.SetLogFont(GetFont());
  // This needs the filled page table and the created child windows, so it comes after both.
  ShowPage(kWelcome);
  return TRUE;
}

// An index outside 0 to 4 is ignored: a step back from the welcome page asks for 0 - 1 = -1 and
// changes nothing.
void CAudioWizard::ShowPage(int nIndex) {
  if (nIndex < 0 || nIndex >= kPageCount) return;
  if (!m_hWnd) {
    m_nCurrentPage = nIndex;
    return;
  }
  // On the first call the old and the new page are both the welcome page, which is hidden and then
  // shown again.
  if (CChildDialog* pOld = m_apPages[m_nCurrentPage]) pOld->ShowWindow(SW_HIDE);
  m_nCurrentPage = nIndex;
  CChildDialog* pPage = m_apPages[nIndex];
  CWnd* pArea = GetDlgItem(IDC_WIZARD_PAGE_AREA);
  CRect rcArea, rcPage;
  pArea->GetClientRect(&rcArea);
  pPage->GetWindowRect(&rcPage);
  // Centres the page in its area: an area 400 wide and a page 360 wide give x = 20. The size
  // arguments are ignored because of SWP_NOSIZE.
  pPage->SetWindowPos(nullptr, (rcArea.Width() - rcPage.Width()) / 2, (rcArea.Height() - rcPage.Height()) / 2, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER);
  pPage->ShowWindow(SW_SHOW);
  EnterPage(nIndex);
  CRect rcHeader = HeaderRect();
  // Only the title depends on the page, so the rest of the frame is not repainted.
  InvalidateRect(&rcHeader);
}

void CAudioWizard::EnterPage(int nIndex) {
  GetDlgItem(IDC_WIZARD_BACK)->EnableWindow(nIndex != kWelcome);
  SetDlgItemText(IDC_WIZARD_NEXT, LoadResourceString(nIndex == kFinish ? IDS_WIZARD_FINISH_BUTTON
                                                                         : IDS_WIZARD_NEXT_BUTTON));
  // Every page change stops the tests of the pages next to the new one.
  switch (nIndex) {
    case kWelcome:
      m_speakerPage.CanLeave();
      break;
    case kSpeaker:
      // The names must be in place before OnStart, which fills the combo boxes from them.
      m_speakerPage.SetDevices(m_strInput, m_strOutput, m_strRing);
      m_microphonePage.CanLeave();
      m_speakerPage.OnStart();
      break;
    case kMicrophone:
      m_speakerPage.CanLeave();
      m_verifyPage.CanLeave();
      m_microphonePage.SetDevices(m_strInput, m_strOutput);
      m_microphonePage.OnStart();
      break;
    case kVerify:
      m_microphonePage.DeleteTest();
      // The names come straight from the two pages, because the frame's own members do not take up
      // the choices until the finish page.
      m_verifyPage.SetDevices(m_microphonePage.GetInputName(), m_speakerPage.GetSpeakerName());
      m_verifyPage.OnStart();
      break;
    case kFinish:
      m_finishPage.SetText(LoadResourceString(IDS_WIZARD_CLICK_FINISH));
      m_verifyPage.CanLeave();
      // Going back, choosing again and returning here overwrites these three names, so the last
      // choice counts.
      m_strOutput = m_speakerPage.GetSpeakerName();
      m_strRing = m_speakerPage.GetRingName();
      m_strInput = m_microphonePage.GetInputName();
      break;
  }
}

// One button serves as Next and as Finish. The dialog can end with IDOK here only from the finish
// page, after EnterPage has collected the names.
void CAudioWizard::OnNext() {
  if (m_nCurrentPage == kFinish)
    EndDialog(IDOK);
  else
    ShowPage(m_nCurrentPage + 1);
}

void CAudioWizard::OnDontShow() { m_bDontShowAgain = IsDlgButtonChecked(IDC_WIZARD_DONT_SHOW) == BST_CHECKED; }

// Gives the header control's rectangle in the frame's client coordinates. ShowPage invalidates the
// same rectangle that OnPaint draws into, so the two stay in step.
CRect CAudioWizard::HeaderRect() {
  CRect rect;
  GetDlgItem(IDC_WIZARD_HEADER)->GetWindowRect(&rect);
  ScreenToClient(&rect);
  return rect;
}

// OnEraseBkgnd reports the background as done without drawing, so the band has to be painted here,
// before the title that lies over it.
void CAudioWizard::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient, rcArea;
  GetClientRect(&rcClient);
  GetDlgItem(IDC_WIZARD_PAGE_AREA)->GetWindowRect(&rcArea);
  ScreenToClient(&rcArea);
  PaintWizardBand(&dc, rcClient, rcArea, kLogoResource);
  CRect rcHeader = HeaderRect();
  const UINT nTitle = m_nCurrentPage == kWelcome && m_bNoAudio ? IDS_WIZARD_TITLE_NO_AUDIO : kPageTitles[m_nCurrentPage];
  m_header.Draw(&dc, LoadResourceString(nTitle), &rcHeader, 0);
}

// Returns false on any result but IDOK and then leaves the window's devices untouched. The names
// structure read at the start is reused, so only its three name fields change before it goes back.
bool RunAudioWizard(CWnd* pParent, IDiagnosticsPort& window, CZelBase* pLog, const CString& strDataFolder) {
  TAudioDeviceNames names = window.GetAudioDevices();
  CAudioWizard wizard(pParent);
  wizard.SetParameters(pLog, window.KernelLock(), names.strInput, names.strOutput, names.strRing, kRecordingSeconds);
  wizard.SetDataFolder(strDataFolder);
  wizard.ShowPage(CAudioWizard::kWelcome);
  if (wizard.DoModal() != IDOK) return false;
  names.strInput = wizard.GetInputName();
  names.strOutput = wizard.GetOutputName();
  names.strRing = wizard.GetRingName();
  window.SetAudioDevices(names);
  return true;
}
