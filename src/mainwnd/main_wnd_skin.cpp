// The main window's skin: loading and applying it, the size button's
// measures and auto-hide flags, the add-credits link and the Select Skin
// command.
#include <functional>
#include <utility>

#include "base/identity.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/taskbar_wnd.h"
#include "mainwnd/timer_rules.h"
#include "mainwndres.h"
#include "version.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "skin/select_skin_dlg.h"
#include "skin/skin_button.h"
#include "skin/skin_document.h"
#include "skin/skin_hyperlink.h"

namespace {

// Valid variants are 0 to 27; ApplyMainSkin turns a number outside that range into 2.
constexpr int32_t kBuiltInSkinVariants = 28;

// The Select Skin dialog works on a copy of the window's choice; its Apply
// hands the copy to the window, which switches to it at once.
class CSkinChoiceCopy : public ISkinChoiceOwner {
 public:
  CSkinChoiceCopy(const TSkinChoice& choice, std::function<void(const TSkinChoice&)> fnApply)
      : m_choice(choice), m_fnApply(std::move(fnApply)) {}
  TSkinChoice& GetSkinChoice() override { return m_choice; }
  // The flag is ignored, since the callback decides for itself whether a reload is needed.
  void LoadSkin(bool) override { m_fnApply(m_choice); }

 private:
  TSkinChoice m_choice;
  std::function<void(const TSkinChoice&)> m_fnApply;
};

}  // namespace

// Loads the chosen skin and dresses the window in it, falling back to the built-in skin. bInitial
// leaves out saving and restoring the window position and the return to the start page, so
// OnReactivateSkin passes true as well.
void CPhonaroDlg::ApplyMainSkin(bool bInitial) {
  IMainProfile& profile = *m_services.pProfile;
  // The built-in variants were numbered from 1 before version 2.
  uint32_t nVersion = 0;
  // A profile without a version counts as old. The shift turns 1 into 0 and 5 into 4, while 0
  // becomes 2; writing version 2 first keeps later calls from shifting the number again.
  if (!profile.ReadNumber("Skins", "Version", nVersion) || nVersion < 2) {
    profile.WriteNumber("Skins", "Version", 2);
    m_nInternalSkin = m_nInternalSkin == 0 ? 2 : m_nInternalSkin - 1;
  }
  // The range is checked after the renumbering: an old 28 has become 27 by now and passes, while
  // checking first would have rejected it.
  if (m_nInternalSkin < 0 || m_nInternalSkin >= kBuiltInSkinVariants) m_nInternalSkin = 2;
  if (!bInitial) SaveWindowPosition();

  bool bLoaded = false;
  if (m_nSkinSource == 1) bLoaded = LoadSkinFromZip(m_strSkinSource);
  if (m_nSkinSource == 2) bLoaded = LoadSkinFromFolder(m_strSkinSource);
  // A zip or folder that fails to load ends up here, as does a source kind other than 1 or 2. The
  // stored choice is not changed by the fallback.
  if (!bLoaded) bLoaded = LoadSkinFromResource(CSkinDocument::kBuiltInSkinResource);
  if (!bLoaded) {
    LogLine("Unable to load skin: Skin could not be loaded from the resource.");
    MessageBoxA(m_hWnd, LoadResourceString(IDS_SKIN_FAILED), PHONARO_PRODUCT_NAME, MB_OK | MB_ICONERROR);
    if (m_services.pSystem) m_services.pSystem->EndProcess(0);
    // The system service may be absent, so the return is what keeps the steps below from running
    // without a skin.
    return;
  }
  ApplySkin();
  LoadPagesSkin();
  LoadSizeButtonSkin();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
  if (!bInitial) {
    RestoreWindowPosition();
    ShowPage(ePageStart);
    ShowMainWindow();
  }
  // The popups take their look from the skin's taskbar element.
  if (m_skinTaskBarWnd[0].bRead) {
    CTaskbarWnd::SetLook(m_skinTaskBarWnd[0].hBitmap, m_skinTaskBarWnd[0].crFill1);
    CTaskbarWndV2::SetLook(m_skinTaskBarWnd[0].hBitmap, m_skinTaskBarWnd[0].crFill1);
  }
}

// A measure of -1 means the skin gives none. Each size takes one axis, and x wins: smallx 300 with
// smally 200 gives (300, -1). With only smally, cx stays -1 and SizeTabsTick never finds the
// window narrow.
void CPhonaroDlg::LoadSizeButtonSkin() {
  CSkinDocument& document = CSkinDocument::GetInstance();
  const CString strButtons = "skin/view/button";
  m_bSizeButtonAutoHide = false;
  m_sizeButtonSmall = CSize(-1, -1);
  m_sizeButtonLarge = CSize(-1, -1);
  int nValue = 0;
  const bool bSmallX = document.GetInt(strButtons, "button.size", "smallx", nValue);
  if (bSmallX) m_sizeButtonSmall.cx = nValue;
  const bool bSmallY = !bSmallX && document.GetInt(strButtons, "button.size", "smally", nValue);
  if (bSmallY) m_sizeButtonSmall.cy = nValue;
  const bool bLargeX = document.GetInt(strButtons, "button.size", "largex", nValue);
  if (bLargeX) m_sizeButtonLarge.cx = nValue;
  const bool bLargeY = !bLargeX && document.GetInt(strButtons, "button.size", "largey", nValue);
  if (bLargeY) m_sizeButtonLarge.cy = nValue;
  if ((!bSmallX && !bSmallY) || (!bLargeX && !bLargeY)) {
    LogLine("SkinError: One of the mandatory properties of the size button is not available");
    if (CWnd* pButton = GetDlgItem(IDC_SIZE_BUTTON)) pButton->ShowWindow(SW_HIDE);
  }
  bool bFlag = false;
  if (document.GetBool(strButtons, "button.size", "autohide", bFlag)) m_bSizeButtonAutoHide = bFlag;
  if (m_bSizeButtonAutoHide)
    if (auto* pButton = static_cast<CSkinButton2*>(GetSkinWindow("button.size"))) pButton->SetSelected(false);
  bFlag = false;
  // The tab hides itself only when the attribute is both present and true; bFlag is cleared first
  // so that the size button's value cannot carry over.
  m_bActiveCallsAutoHide = document.GetBool(strButtons, "show.activecalls", "autohide", bFlag) && bFlag;
  TSkinElement* pRecord = nullptr;
  if (FindSkinElement("show.activecalls", pRecord) && pRecord) {
    pRecord->bStayHidden = m_bActiveCallsAutoHide;
    if (m_bActiveCallsAutoHide && pRecord->pWnd) pRecord->pWnd->ShowWindow(SW_HIDE);
  }
  m_creditsText.LoadFromSkin("skin/view/text", "credits", &document);
  m_freeDaysText.LoadFromSkin("skin/view/text", "freedays", &document);
  // Starts the ticks that SizeTabsTick answers. Setting the same id again replaces the running
  // timer, so repeated skin loads do not add timers.
  SetTimer(MainTimers::eSizeTabs, 150);
}

void CPhonaroDlg::SetAddCreditsLink(const CString& strUserName, const CString&) {
  auto* pLink = static_cast<CSkinHyperlink*>(GetSkinWindow("link.addcredits"));
  // A skin may come without this link.
  if (!pLink) return;
  CString strUrl = GetWwwUrl();
  if (strUserName.IsEmpty()) {
    strUrl += "/myaccount/";
  } else {
    strUrl.AppendFormat("/myaccount/?username=%s", strUserName.GetString());
  }
  pLink->SetURL(strUrl);
}

void CPhonaroDlg::OnSelectSkin() {
  TSkinChoice current;
  current.strPath = m_strSkinSource;
  current.nSourceKind = m_nSkinSource;
  current.nInternalSkin = m_nInternalSkin;
  // A choice that differs from the window's becomes the window's and is shown.
  auto take = [this](const TSkinChoice& chosen) {
    // After Apply, an OK with the same choice stops here and the skin is not loaded twice.
    if (chosen.strPath == m_strSkinSource && chosen.nSourceKind == m_nSkinSource &&
        chosen.nInternalSkin == m_nInternalSkin)
      return;
    // The members are set first because ApplyMainSkin reads the choice from them.
    m_strSkinSource = chosen.strPath;
    m_nSkinSource = chosen.nSourceKind;
    m_nInternalSkin = chosen.nInternalSkin;
    ApplyMainSkin(false);
  };
  // The dialog keeps a pointer to the owner, which is declared first and therefore outlives it.
  CSkinChoiceCopy owner(current, take);
  CSelectSkinDlg dialog(this, &owner);
  // The dialog opens on the window's present choice and its OK gives the
  // choice the user left in it.
  dialog.m_strPath = current.strPath;
  dialog.m_nSourceKind = current.nSourceKind;
  dialog.m_nInternalSkin = current.nInternalSkin;
  // Cancel keeps a choice already taken through Apply in use, but does not write it to the profile
  // here.
  if (dialog.DoModal() != IDOK) return;
  TSkinChoice chosen;
  chosen.strPath = dialog.m_strPath;
  chosen.nSourceKind = dialog.m_nSourceKind;
  chosen.nInternalSkin = dialog.m_nInternalSkin;
  take(chosen);
  // The window's members are written, not the dialog's values, because ApplyMainSkin may have
  // corrected the variant: 40 is stored as 2.
  m_services.pProfile->WriteText("ActiveSkin", "sSkinSource", m_strSkinSource);
  m_services.pProfile->WriteNumber("ActiveSkin", "iSkinSource", uint32_t(m_nSkinSource));
  m_services.pProfile->WriteNumber("ActiveSkin", "iInternalSkin", uint32_t(m_nInternalSkin));
}

void CPhonaroDlg::OnReactivateSkin() {
  ApplyMainSkin(true);
  ShowMainWindow();
}
