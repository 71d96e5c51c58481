/*
 * Connects the call, logon, tone, account and power logic to the Windows dialog. One object,
 * CMainWndCallParts, passes itself to those parts as the interfaces they call back, and answers
 * them from the dialog, the kernel or the user's settings. Window messages enter through the
 * CPhonaroDlg handlers at the end, or have their payload freed there when the call parts do not
 * exist. The user name and own status live both in m_account and in the window, so they are copied
 * in before an event is dispatched and, for kernel events, copied back after it. Forwarders to the
 * kernel accept a missing kernel and answer with a neutral value such as 0, -1, false or an empty
 * text. Call objects belong to this code until their start succeeds, and to the kernel's table of
 * calls from then on.
 */
#include "mainwnd/main_wnd_calls.h"

#include "base/usersettings.h"
#include "calls/call.h"
#include "calls/call_conference.h"
#include "calls/call_kernel_host.h"
#include "calls/call_payloads.h"
#include "calls/click2call.h"
#include "calls/history_handover.h"
#include "calls/server_message_router.h"
#include "calls/sms_message.h"
#include "kernel/kernel.h"
#include "kernel/kernel_payloads.h"
#include "kernel/system_services.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_contact_dialogs.h"
#include "mainwnd/main_wnd_api.h"
#include "mainwnd/ports/credit_message_port.h"
#include "mainwnd/ports/main_window_messages.h"
#include "mainwnd/ports/registered_messages.h"
#include "mainwnd/ports/verify_wizard_port.h"
#include "mainwnd/taskbar_wnd.h"
#include "pages/main_window_pages.h"
#include "mainwnd/timer_rules.h"
#include "records/call_types.h"
#include "records/file_system.h"
#include "records/phone_number.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"
#include "ui/gdiimage.h"
#include "ui/history_combo.h"
#include "version.h"
#include "voice/devices/audio_device_list.h"
#include "voice/devices/pc_speaker_ringer.h"
#include "voice/devices/wave_out_mixer.h"

namespace {

constexpr UINT kCallMessage = MainWindowMessages::kCall;
constexpr UINT kClick2CallMessage = MainWindowMessages::kClick2Call;
constexpr UINT kDialTonesDoneMessage = MainWindowMessages::kDialTonesDone;
constexpr UINT kVerificationOfferMessage = MainWindowMessages::kVerificationOffer;
// Goes with the hang-ups sent through HangupCall, whatever cause the caller gives.
constexpr int32_t kEndLocationUser = 8000;
// HoldCall(nId) and ResumeHeldCall pass this as the kernel's third argument, while HoldCall(nId,
// bHold) passes 0. Keep the first two on the same value, so that a resume names the same kind of
// hold as the one it ends.
constexpr int32_t kAutomaticHold = 1;

// One of the main window's wave-out players.
class CWaveTonePlayer final : public ITonePlayer {
 public:
  explicit CWaveTonePlayer(HWND hNotify) : m_hNotify(hNotify) {}
  bool Open(int32_t nDevice, const CString& strDevice, const TCallSound& format) override {
    // The player takes a stereo flag instead of a channel count: 2 channels open as stereo, and
    // any other count opens as mono.
    return m_player.Open(nDevice, strDevice, format.nChannels == 2, format.nSampleRate, format.nBitsPerSample);
  }
  bool OpenWithDoneNotice(int32_t nDevice, const CString& strDevice, const TCallSound& format) override {
    // The device number travels in wParam of the done message, which is how OnDialTonesDone learns
    // which device has finished.
    return m_player.OpenWithNotify(nDevice, strDevice, format.nChannels == 2, format.nSampleRate,
                                   format.nBitsPerSample, m_hNotify, kDialTonesDoneMessage, WPARAM(nDevice), 0);
  }
  bool Play(const TCallSound& sound, uint32_t nLoops) override {
    // An empty recording, such as KernelSound returns for a missing one, is refused here and
    // answers false, so the player gets no null buffer.
    return sound.pData && sound.nSize && m_player.Play(sound.pData, sound.nSize, nLoops);
  }
  bool IsPlaying() override { return m_player.IsPlaying(); }
  void Stop() override { m_player.Stop(); }
  void Close() override { m_player.Close(); }

 private:
  // Read once, when the players are made in the constructor of CMainWndCallParts. A window created
  // later than that would not be noticed here.
  HWND m_hNotify;
  CSoundPlayer m_player;
};

// The kernel's recording at the index of its sound set; empty when missing.
TCallSound KernelSound(CKernel* pKernel, size_t nIndex) {
  // dynamic_cast turns a null pointer as well as an object of another type into null, so no
  // kernel, no sound and a foreign sound all end in the same empty result.
  const auto* pSound = pKernel ? dynamic_cast<const CCallSound*>(pKernel->GetSound(nIndex)) : nullptr;
  // The empty result still carries a well-formed format, one channel at 8000 samples a second with
  // 16 bits, so code that reads the format before the data finds usable values.
  return pSound ? pSound->Sound() : TCallSound{nullptr, 0, 1, 8000, 16};
}

// Runs while the members are being built, so m_tones receives its recordings once, at
// construction. With no kernel all four are empty and CWaveTonePlayer::Play refuses them.
TToneSounds KernelSounds(CKernel* pKernel) {
  // The order of the kernel's sound set: ring, call-waiting, ring-back, ...,
  // the dialling tones ninth.
  return {KernelSound(pKernel, 0), KernelSound(pKernel, 1), KernelSound(pKernel, 2), KernelSound(pKernel, 8)};
}

// The dial box, whose list keeps the texts last called.
CHistoryCombo* DialBox(CPhonaroDlg& window) {
  // Null when the skin has no such control or when the control is of another class, which is why
  // the callers test the result before they use it.
  return dynamic_cast<CHistoryCombo*>(window.GetSkinWindow("infocombo"));
}

}  // namespace

// The class body stands here and not in the header, so users of the header do not need the
// ringer's own declaration. The owning pointer therefore needs code that sees this body, both to
// create and to delete it.
class CMainWndCallParts::CPcRinger {
 public:
  CPcSpeakerRinger ringer;
};

// The parts receive this object under several interfaces before the constructor's body has run. A
// part that called back from its own constructor would find m_players still empty and
// m_pContactDialogs still null. The kernel pointer may be null; it and the other raw pointers are
// kept without being deleted here.
CMainWndCallParts::CMainWndCallParts(CPhonaroDlg& window, CKernel* pKernel, ICallKernel* pCallKernel,
                                     CHistoryHandover* pHistory, CServerMessageRouter* pMessages)
    : m_window(window),
      m_pKernel(pKernel),
      m_pCallKernel(pCallKernel),
      m_pHistory(pHistory),
      m_pMessages(pMessages),
      m_pPcRinger(std::make_unique<CPcRinger>()),
      m_connection(m_account, *this, *this, *this, *this, PHONARO_PRODUCT_NAME),
      m_kernelNotifications(*this, m_connection, *this, DeleteKernelPayload),
      m_tones(*this, *this, KernelSounds(pKernel)),
      m_callNotifications(m_account, *this, *this, m_tones, m_connection, *this, *this, DeleteCallPayload,
                          DeleteClick2CallPayload),
      m_calls(m_account, *this, *this, *this, m_tones, *this, *this, PHONARO_PRODUCT_NAME),
      m_callPort(m_calls, *this, *this, m_tones),
      m_accountInfo(m_account, *this, *this, *this),
      m_apiRequests(pKernel ? pKernel->GetLock() : nullptr, window.Settings().m_strInputDevice,
                    window.Settings().m_strOutputDevice, *this, *this),
      m_incoming(m_account, *this, m_connection, *this),
      m_power(*this) {
  // Player() uses an ETonePlayer value as an index into this list, so the values of that enum have
  // to stay within 0 to 4. A further player needs a higher count here as well.
  for (int i = 0; i < 5; ++i) m_players.push_back(std::make_unique<CWaveTonePlayer>(window.GetSafeHwnd()));
  TContactDialogsServices dialogs;
  dialogs.pKernel = pKernel;
  // The lambda copies the profile when the dialog asks, not now, so changes made to m_account
  // after construction are seen.
  dialogs.fnOwnProfile = [this] { return m_account.ownProfile; };
  dialogs.fnVoipInNumber = [this] { return m_account.ownProfile.m_strIncomingNumber; };
  // The profile dialog's caller ID for calls is the one calls read; the
  // operator's web configuration says whether the user may choose another.
  dialogs.fnAllowCustomCallerId = [this] { return WebConfig().abFlags[eCfgAllowCustomCallerId]; };
  dialogs.fnCallerIdSetting = [this] { return GetCallerIdForCalls(); };
  dialogs.fnStoreCallerId = [this](const CString& strCallerId) {
    // Without custom caller IDs the dialog hides its choice: nothing to keep.
    if (!WebConfig().abFlags[eCfgAllowCustomCallerId]) return;
    // The settings are opened afresh for this one change, and Save runs only after both the load
    // and the setter have returned true. GetCallerIdForCalls also loads afresh, so the next call
    // reads what was stored here.
    CUserSettings settings(nullptr);
    if (settings.Load(m_window.Settings().m_strUserName) && settings.SetCallerIdForCalls(strCallerId))
      settings.Save();
  };
  // The function pointer is optional. When there is one, the lambda holds its own copy of it and
  // does not go back to the window's services.
  if (auto pfnIsEmail = window.Services().pfnIsEmailAddress) {
    dialogs.fnIsEmailAddress = [pfnIsEmail](const CString& strText) { return pfnIsEmail(strText); };
  }
  // The empty caption makes MessageBox put the product name in the title.
  dialogs.fnMessageBox = [this](const CString& strText, UINT nIcon) { MessageBox(strText, CString(), nIcon); };
  dialogs.fnProductName = [] { return CString(PHONARO_PRODUCT_NAME); };
  // Windows gives the same number for the same registered name throughout a session, so this
  // equals the message that BroadcastLoggedOff sends, and the dialogs can recognise it.
  dialogs.nLoggedOffMessage = ::RegisterWindowMessageA(RegisteredMessages::kSessionLoggedOff);
  dialogs.ports.pChats = this;
  dialogs.ports.pCalls = &m_callPort;
  // The profile window shows a contact's stored picture.
  dialogs.fnLoadPicture = [pKernel](const CString& strUserName, CGdiImage& image) {
    // The order of the tests matters: the path is needed before the file can be read, and the
    // bytes before they can be decoded. No kernel, no path, an unreadable file and an empty file
    // all answer false and leave the image untouched.
    CString strPath;
    std::string bytes;
    if (!pKernel || !pKernel->GetContactPicturePath(strUserName, strPath) ||
        !Zel::Calls::SystemFileSystem().ReadWholeFile(strPath, bytes) || bytes.empty())
      return false;
    return image.LoadFromMemory(bytes.data(), int(bytes.size()));
  };
  // The own picture: its folder in the user's data folder, its name in the
  // user's settings, which the next logon reads again.
  dialogs.files.fnDataFolder = GetKernelDataFolder;
  // Loads the settings on each request, so a picture stored by fnSetOwnPicture is found without a
  // new logon. Settings that cannot be loaded give an empty name.
  dialogs.fnOwnPictureSetting = [this] {
    CUserSettings settings(nullptr);
    return settings.Load(m_window.Settings().m_strUserName) ? settings.GetMyDisplayPicture() : CString();
  };
  dialogs.fnSetOwnPicture = [this](const CString& strName) {
    CUserSettings settings(nullptr);
    if (settings.Load(m_window.Settings().m_strUserName) && settings.SetMyDisplayPicture(strName)) settings.Save();
    // The chat windows draw no own picture, so none is told.
  };
  // This pointer is read just once, so the window must have made its contact-dialog parts before
  // it makes this object. Otherwise the account port and the add-contact result handler are not
  // set here.
  if (CMainWndContactDialogs* pParts = window.m_pContactDialogParts.get()) {
    dialogs.ports.pAccount = pParts;
    dialogs.fnAddContactResult = [pParts](WPARAM wParam, LPARAM lParam) { pParts->OnAddContactResult(wParam, lParam); };
  }
  // Without a wizard among the window's services the function stays unset, and the dialogs have to
  // cope with that.
  if (IVerifyWizardPort* pWizard = window.Services().pVerifyWizard) {
    dialogs.fnRunVerifyWizard = [this, pWizard](int nMode, const CString& strNumber, uint32_t nType) {
      return pWizard->RunVerifyWizard(m_window.GetSafeHwnd(), nMode, strNumber, int(nType), m_account.ownProfile,
                                      nullptr);
    };
  }
  // The service table is local to this constructor, so anything the dialogs are to receive has to
  // be filled in above this line.
  m_pContactDialogs = std::make_unique<CContactDialogs>(dialogs);
}

// Defaulted here instead of in the class, because destroying the unique_ptr to CPcRinger needs the
// complete type, which is known only in this source.
CMainWndCallParts::~CMainWndCallParts() = default;

void CMainWndCallParts::OpenChat(const CString& strUserName, bool bSupport) { m_window.OpenChat(strUserName, bSupport); }
void CMainWndCallParts::RequestDisplayPicture(const CString& strUserName) {
  m_window.RequestDisplayPicture(strUserName);
}

// Refreshes the account's copy of the name before the parts work with it, since the window's
// settings may have changed in the meantime. GiveUserName is the way back.
void CMainWndCallParts::TakeUserName() { m_account.strUserName = m_window.Settings().m_strUserName; }
// Needed wherever the account's name may be newer than the window's: after a kernel event, and
// before the settings are saved.
void CMainWndCallParts::GiveUserName() { m_window.Settings().m_strUserName = m_account.strUserName; }

// ---- Messages ---------------------------------------------------------------

void CMainWndCallParts::OnKernelEvent(WPARAM wParam, LPARAM lParam) {
  // The dispatch works on m_account, so name and status are copied in first and copied back
  // afterwards. A status that the dispatch writes straight into the window is overwritten by the
  // account's when the copy back runs, so handlers should change m_account.
  TakeUserName();
  m_account.nOwnStatus = m_window.m_nOwnStatus;
  m_kernelNotifications.OnKernelEvent(wParam, lParam);
  m_window.m_nOwnStatus = m_account.nOwnStatus;
  GiveUserName();
}

void CMainWndCallParts::OnCallEvent(WPARAM wParam, LPARAM lParam) {
  // Call events only take the name in. A handler that changed the name in m_account would lose it
  // at the next event, unless the settings were saved first.
  TakeUserName();
  m_callNotifications.OnCallEvent(wParam, lParam);
}

void CMainWndCallParts::OnClick2CallEvent(WPARAM wParam, LPARAM lParam) {
  TakeUserName();
  m_callNotifications.OnClick2CallEvent(wParam, lParam);
}

// The cast undoes the one made when the player was opened. A device of -1 becomes a wParam with
// all bits set, and cutting it to 32 bits gives -1 again.
void CMainWndCallParts::OnDialTonesDone(WPARAM wParam) { m_tones.OnDialTonesDone(int32_t(wParam)); }

void CMainWndCallParts::OnApiRequest(WPARAM wParam, LPARAM lParam) { m_apiRequests.OnVoipApiRequest(wParam, lParam); }

void CMainWndCallParts::OnKernelContent(int32_t nCode, intptr_t lParam) {
  // The meaning of lParam depends on nCode: a signalling message for some codes, a plain number
  // for the own status, a CString or a presence change for others. The cast itself does no harm,
  // but pMessage may be used only under the codes that carry a message.
  const auto* pMessage = reinterpret_cast<const CVoipSignalingMessageV2*>(lParam);
  // The pages hear of the notification before the switch, whatever its code. For a code without a
  // case below, this is all that happens here.
  m_window.OnPagesKernelContent(nCode, lParam);
  switch (nCode) {
    case eNotifyOwnStatus:
      // Here lParam is the status itself and not a pointer. OnKernelEvent copies the new value
      // from m_account to the window once the dispatch has returned.
      m_account.nOwnStatus = int32_t(lParam);
      // Going offline is announced to other windows on the desktop before the icon and the API
      // programs are told.
      if (m_account.nOwnStatus == eStatusOffline) BroadcastLoggedOff();
      SetStatusIcon(m_account.nOwnStatus);
      if (m_window.m_pApiParts) m_window.m_pApiParts->NotifyOwnStatus(m_account.nOwnStatus);
      break;
    case eNotifyBalance:
      m_accountInfo.OnAccountInfo(pMessage);
      break;
    case eNotifyQueuedMessage:
    case eNotifySmsReply: {
      CSmsMessage* pSms = nullptr;
      // The router reports the SMS concerned through pSms. It stays null when there is no router
      // or the router sets nothing, and then no SMS state is reported below.
      if (m_pMessages) m_pMessages->OnKernelNotification(nCode, pMessage, &pSms);
      m_window.OnPagesHistoryMessage(nCode, pMessage);
      // Programs on the desktop hear where an SMS stands after each reply
      // and delivery report.
      if (pSms && m_window.m_pApiParts)
        m_window.m_pApiParts->NotifySmsState(pSms->GetState());
      break;
    }
    case eNotifyIncomingRequest:
      if (pMessage) m_incoming.OnIncomingCall(*pMessage);
      break;
    case eNotifyContactAdded:
    case eNotifyPictureChanged:
      // A new contact and a changed picture need the same work: the display picture is requested
      // under the name that lParam points to.
      if (const auto* pName = reinterpret_cast<const CString*>(lParam)) m_window.RequestDisplayPicture(*pName);
      break;
    case eNotifyPresence:
      if (const auto* pChange = reinterpret_cast<const TPresenceChange*>(lParam))
        m_window.RequestDisplayPicture(pChange->strUserName);
      break;
    case eNotifyText:
      if (lParam) {
        // The main window owns the box, so it is brought up first. The box is modal: this
        // notification does not finish until the user closes it, while the box's own message loop
        // keeps delivering other messages to the window, so handlers can run in between.
        ShowMainWindow();
        MessageBox(*reinterpret_cast<const CString*>(lParam), MB_OK);
      }
      break;
    default:
      break;
  }
}

// ---- The window ---------------------------------------------------------------

CString CMainWndCallParts::GetWindowTitle() {
  // Before the window exists, and after it is gone, the title is an empty text.
  CString strTitle;
  if (m_window.GetSafeHwnd()) m_window.GetWindowText(strTitle);
  return strTitle;
}
void CMainWndCallParts::SetWindowTitle(const CString& strTitle) {
  if (m_window.GetSafeHwnd()) m_window.SetWindowText(strTitle);
}
void CMainWndCallParts::SetStatusText(const CString& strText) { m_window.SetStatusText(&strText); }
void CMainWndCallParts::SetNoticeText(const CString& strText) { m_window.SetOfflineText(strText); }
void CMainWndCallParts::SetStatusIcon(int32_t nStatus) { m_window.SetStatusIcon(nStatus); }
void CMainWndCallParts::SetTrayIconState(int32_t nState) { m_window.SetTrayIconState(nState); }
void CMainWndCallParts::ShowSkinControls(bool bShow) {
  if (bShow)
    m_window.LeaveOfflineMode();
  else
    m_window.EnterOfflineMode();
}
void CMainWndCallParts::ShowPage(int32_t nPage) { m_window.ShowPage(nPage); }
int32_t CMainWndCallParts::GetCurrentPage() { return m_window.GetCurrentPage(); }
void CMainWndCallParts::SetTimer(uint32_t nTimer, uint32_t nMs) {
  // With a null callback the tick arrives as a timer message at the window. Setting a timer number
  // that is already running restarts it with the new interval and does not add a second one.
  if (m_window.GetSafeHwnd()) m_window.SetTimer(nTimer, nMs, nullptr);
}
void CMainWndCallParts::KillTimer(uint32_t nTimer) {
  if (m_window.GetSafeHwnd()) m_window.KillTimer(nTimer);
}
void CMainWndCallParts::SetAddCreditsLink(const CString& strUserName) { m_window.SetAddCreditsLink(strUserName, CString()); }
void CMainWndCallParts::LoadUserLists(const CString& strUserName) {
  // The dial box is filled even without a kernel; the lists after it need one. The section is
  // built from the user's name, so each user has a separate call history.
  if (CHistoryCombo* pDialBox = DialBox(m_window)) pDialBox->LoadHistory(UserSection("CallHistory", strUserName), "Call_");
  if (!m_pKernel) return;
  // The most-used store is switched to the user before the page is told to load its list, so the
  // page does not load under the previous user's name.
  m_pKernel->GetMostUsed().SetUserName(strUserName);
  m_window.LoadPagesMostUsed(strUserName);
  // The history page reads the user's history itself when there is one.
  if (!m_window.LoadPagesHistory() && m_pHistory) m_pHistory->OnLoggedOn(strUserName);
  m_window.LoadPagesSpeedDial(strUserName);
}
// The counterpart of LoadUserLists. The stores are given an empty user name, and the history store
// gets it last, after the pages have been emptied. As with loading, only the dial box is dealt
// with when there is no kernel.
void CMainWndCallParts::ClearUserLists() {
  if (CHistoryCombo* pDialBox = DialBox(m_window)) pDialBox->ResetContent();
  if (!m_pKernel) return;
  m_pKernel->GetMostUsed().SetUserName(CString());
  m_window.ClearPagesHistory();
  m_window.ClearPagesSpeedDial();
  m_pKernel->GetHistoryStore().SetUserName(CString());
}
void CMainWndCallParts::ClearAccountInfo() {
  // The values are cleared first. The second call then takes the same path as a balance reply,
  // only without a message.
  m_accountInfo.Clear();
  m_accountInfo.OnAccountInfo(nullptr);
}
void CMainWndCallParts::UpdateBanner(const CString& strUserName) {
  if (strUserName.IsEmpty()) {
    // A query with no name and no language stands for nobody being logged on.
    m_accountInfo.UpdateBanner(TBannerQuery{});
    return;
  }
  const uint32_t nLanguage = GetLanguageId();
  // The query holds pointers to strUserName and nLanguage. Both outlive the call below, but the
  // query must not be kept beyond this function.
  TBannerQuery query;
  query.pUserName = &strUserName;
  query.pLanguageId = &nLanguage;
  m_accountInfo.UpdateBanner(query);
}
void CMainWndCallParts::UpdateBannerForNumber(const CString& strNumber) {
  m_accountInfo.UpdateBanner(&m_account.strUserName, &strNumber);
}
void CMainWndCallParts::BroadcastLoggedOff() {
  // The name is registered once and the number reused. The broadcast then goes out twice, queued
  // by PostMessage and delivered directly by SendNotifyMessage, which does not wait for windows of
  // other threads. A listener can therefore get it twice and has to treat the repeat as harmless.
  static const UINT nMessage = RegisterWindowMessageA(RegisteredMessages::kSessionLoggedOff);
  ::PostMessageA(HWND_BROADCAST, nMessage, 0, 0);
  ::SendNotifyMessageA(HWND_BROADCAST, nMessage, 0, 0);
}
void CMainWndCallParts::CountUsage(const char* pszCounter) {
  if (m_window.m_services.pSystem) m_window.m_services.pSystem->CountUsage(pszCounter);
}
void CMainWndCallParts::OpenOwnProfileDialog() { m_pContactDialogs->EditOwnProfile(&m_window); }

void CMainWndCallParts::ShowSearchDialog(const CString& strText) { m_pContactDialogs->ShowSearchDialog(strText); }

void CMainWndCallParts::OpenAddContactDialog(const CString& strNumber) {
  // The mark is read and cleared before the dialog opens, so it counts for one opening. If it
  // stayed set, a later plain opening would also be taken as coming from a call.
  const bool bFromCall = m_callNotifications.IsAddContactFromCall();
  m_callNotifications.ClearAddContactFromCall();
  m_pContactDialogs->OpenAddContactDialog(strNumber, CString(), 1,
                                          bFromCall ? EAddContactOrigin::kCall : EAddContactOrigin::kPlain);
}

int32_t CMainWndCallParts::MessageBox(const CString& strText, const CString& strCaption, uint32_t nStyle) {
  // An empty caption stands for the product name, so callers without a title of their own pass
  // CString().
  const CString strShown = strCaption.IsEmpty() ? CString(PHONARO_PRODUCT_NAME) : strCaption;
  return ::MessageBoxA(m_window.GetSafeHwnd(), strText, strShown, nStyle);
}
int32_t CMainWndCallParts::MessageBox(const CString& strText, uint32_t nStyle) {
  return MessageBox(strText, CString(), nStyle);
}
int32_t CMainWndCallParts::RememberedMessageBox(const char*, const CString& strText, uint32_t nStyle) {
  // The mask keeps the low 16 bits, which hold the buttons, the icon and the default button, and
  // drops higher flags. A style of 0x10024 becomes 0x0024: the Yes and No buttons with the
  // question icon stay, the set-foreground flag goes.
  return MessageBox(strText, CString(), nStyle & 0xFFFF);
}
int32_t CMainWndCallParts::UpdateOfferBox(const CString& strText, const CString&) {
  MessageBox(strText, CString(), MB_ICONINFORMATION);
  return IDCANCEL;
}
void CMainWndCallParts::ShowMainWindow() { m_window.ShowMainWindow(); }
void CMainWndCallParts::HideMainWindow() {
  if (m_window.GetSafeHwnd()) m_window.ShowWindow(SW_HIDE);
}
void CMainWndCallParts::SetTopMost(bool bTopMost) {
  // The zeros for position and size are ignored because of the no-move and no-size flags. Only the
  // place in the window order changes, and the window does not take the focus.
  if (m_window.GetSafeHwnd())
    ::SetWindowPos(m_window.GetSafeHwnd(), bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
void CMainWndCallParts::ShowOwnStatusIcon() { m_window.SetTrayIconState(m_window.m_nOwnStatus); }
void CMainWndCallParts::SetHighPriority(bool bHigh) {
  // The class applies to the whole process and not just to the threads of a call. It is compared
  // first, so repeated requests for the same level change nothing.
  const DWORD dwClass = bHigh ? HIGH_PRIORITY_CLASS : NORMAL_PRIORITY_CLASS;
  if (GetPriorityClass(GetCurrentProcess()) != dwClass) SetPriorityClass(GetCurrentProcess(), dwClass);
}
void CMainWndCallParts::PostVerificationOffer(uint32_t nKind, uint32_t nValue) {
  // Posted and not sent, so the offer is handled after the current message has returned to the
  // message loop.
  if (m_window.GetSafeHwnd()) m_window.PostMessage(kVerificationOfferMessage, nKind, nValue);
}
// The server ended the call for want of credit.
void CMainWndCallParts::ShowAccountPage(int32_t nMode) {
  if (ICreditMessagePort* pMessage = m_window.m_services.pCreditMessage)
    pMessage->ShowCreditMessage(m_window.GetSafeHwnd(), nMode);
}
bool CMainWndCallParts::IsKernelInitialised() { return m_pKernel && m_pKernel->IsInitialised(); }
// A window that was never created has a null handle, for which IsWindow answers FALSE.
bool CMainWndCallParts::IsWindowAlive() { return ::IsWindow(m_window.GetSafeHwnd()) != FALSE; }
bool CMainWndCallParts::IsExiting() { return m_window.GetExitSequence().IsRunning(); }
// The text is passed as an argument and not as the format, so a percent sign in it, as in "50%d",
// is printed and not read as a placeholder.
void CMainWndCallParts::LogLine(const CString& strLine) { ::LogLine("%s", strLine.GetString()); }
void CMainWndCallParts::NotifyApiCallStatus(int32_t nCallId, int32_t nCode) {
  if (m_window.m_pApiParts) m_window.m_pApiParts->NotifyCallStatus(nCallId, nCode);
}
void CMainWndCallParts::NotifyApiCallProperty(int32_t nCallId, int32_t nProperty, const CString& strValue) {
  if (m_window.m_pApiParts) m_window.m_pApiParts->NotifyCallProperty(nCallId, nProperty, strValue);
}
TCallViewSettings CMainWndCallParts::CallViewSettings() {
  const TMainSettings& settings = m_window.Settings();
  // A fresh snapshot on each call, so changed settings count from the next question on. A caller
  // that keeps the result does not see later changes.
  TCallViewSettings view;
  view.bShowOnIncomingCall = settings.m_bShowOnIncomingCall;
  view.bHideOnConnection = settings.m_bHideOnConnection;
  view.bOnTopWhenConnected = settings.m_bOnTopWhenConnected;
  view.bNotifyCallMe = settings.m_nNotifyCallMe != 0;
  return view;
}
bool CMainWndCallParts::HasCallRow(int32_t nId) {
  for (int32_t nRow : m_rows)
    if (nRow == nId) return true;
  return false;
}
void CMainWndCallParts::RemoveCallRow(int32_t nId) {
  // The page is told even when m_rows does not hold the id, so a row that only the page knows goes
  // too.
  RemoveActiveCallsPageRow(nId);
  for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
    if (*it == nId) {
      // Erasing makes the iterator invalid, so the loop must end here. Only the first match is
      // removed; an id entered twice would keep its second entry.
      m_rows.erase(it);
      return;
    }
}
bool CMainWndCallParts::AddCallToHistory(int32_t nCode, intptr_t lParam) {
  // False means either that there is no history or that it did not take the notice. The pages are
  // refreshed only when something was taken.
  const bool bTaken = m_pHistory && m_pHistory->OnCallNotification(nCode, lParam);
  if (bTaken) m_window.ShowPagesHistoryAdditions();
  return bTaken;
}
bool CMainWndCallParts::AddClick2CallToHistory(int32_t nId) {
  const bool bTaken = m_pHistory && m_pHistory->OnClick2CallNotification(CClick2Call::eCodeToHistory, nId);
  if (bTaken) m_window.ShowPagesHistoryAdditions();
  return bTaken;
}
void CMainWndCallParts::SetCreditsText(const CString& strText, bool bShow) {
  if (!m_window.m_creditsText.GetSafeHwnd()) return;
  m_window.m_creditsText.SetWindowText(strText);
  // bShow can bring the text up but does not hide it: with false the text changes and the control
  // stays as visible as it was.
  if (bShow) m_window.m_creditsText.ShowWindow(SW_SHOW);
}
void CMainWndCallParts::CallContact(const CContact& contact) {
  // The contacts page knows the echo test contact and what to say of a
  // contact without a destination; the window without pages calls the
  // contact's default destination.
  if (CMainWindowPages* pPages = m_window.Pages()) {
    pPages->Contacts().CallContact(contact, false);
    return;
  }
  // GetDefaultDestination sets this to tell a user name from a phone number, and the kind of call
  // below depends on it.
  bool bUserName = false;
  const CString strDestination = contact.GetDefaultDestination(bUserName);
  if (strDestination.IsEmpty()) return;
  // A number is called as a number, even when the contact is online by SIP. For a user name the
  // status decides: eStatusOnlineSip gives eUserBySip, any other status gives eUser.
  const int32_t nKind = !bUserName ? CCallControl::eNumber
                        : contact.m_eStatus == eStatusOnlineSip ? CCallControl::eUserBySip
                                                                : CCallControl::eUser;
  m_calls.StartCall(nKind, strDestination, true, false, nullptr, false, false, nullptr);
}

void CMainWndCallParts::AddToDialHistory(const CString& strText) {
  if (CHistoryCombo* pDialBox = DialBox(m_window)) pDialBox->AddToHistory(strText);
}
bool CMainWndCallParts::AskOwnNumber(CString& strNumber) {
  CDirectCallNumberDlg dialog(&m_window);
  // When the user cancels, strNumber keeps what the caller had in it.
  if (dialog.DoModal() != IDOK) return false;
  strNumber = dialog.m_strNumber;
  return true;
}
void CMainWndCallParts::RecordMostUsed(const CString& strName, int32_t nCountry, int32_t nKind) {
  // The store and the page are updated separately. The count is kept even when the contacts page
  // has no window yet, and the page is left alone until it has one.
  if (m_pKernel) m_pKernel->GetMostUsed().AddCallUse(strName, nCountry, nKind);
  CMainWindowPages* pPages = m_window.Pages();
  if (pPages && pPages->Contacts().GetSafeHwnd()) pPages->Contacts().UpdateMostUsed(strName, nKind);
}

// ---- Texts and the profile ------------------------------------------------------

CString CMainWndCallParts::Load(uint32_t nId) { return LoadResourceString(nId); }
int32_t CMainWndCallParts::GetInt(const CString& strSection, const CString& strName, int32_t nDefault) {
  // The profile stores unsigned numbers, so the default makes a round trip: -1 goes in as
  // 4294967295 and comes back as -1. The default also stands when there is no profile, or when the
  // read leaves nValue alone.
  uint32_t nValue = uint32_t(nDefault);
  IMainProfile* pProfile = m_window.m_services.pProfile;
  if (pProfile) pProfile->ReadNumber(strSection, strName, nValue);
  return int32_t(nValue);
}
void CMainWndCallParts::SetInt(const CString& strSection, const CString& strName, int32_t nValue) {
  if (IMainProfile* pProfile = m_window.m_services.pProfile) pProfile->WriteNumber(strSection, strName, uint32_t(nValue));
}
CString CMainWndCallParts::GetString(const CString& strSection, const CString& strName, const CString& strDefault) {
  // Starts as the default, so that a missing profile, or a read that sets nothing, returns it.
  CString strValue = strDefault;
  if (IMainProfile* pProfile = m_window.m_services.pProfile) pProfile->ReadText(strSection, strName, strValue);
  return strValue;
}
void CMainWndCallParts::SetString(const CString& strSection, const CString& strName, const CString& strValue) {
  if (IMainProfile* pProfile = m_window.m_services.pProfile) pProfile->WriteText(strSection, strName, strValue);
}

// ---- The kernel and the account ---------------------------------------------------

bool CMainWndCallParts::HasSwitch(const char* pszSwitch) {
  return m_window.m_services.pSystem && m_window.m_services.pSystem->HasSwitch(pszSwitch);
}
CString CMainWndCallParts::GetAccountPassword() { return m_window.GetAccountPassword(); }
void CMainWndCallParts::SetAccountPassword(const CString& strPassword) {
  // The window's setter works on a copy, so whatever it does to its argument leaves the caller's
  // password text unchanged.
  CString strCopy = strPassword;
  m_window.SetAccountPassword(strCopy);
}
void CMainWndCallParts::FreeAccountPassword() { m_window.FreeAccountPassword(); }
void CMainWndCallParts::SaveSettings() {
  // The name must reach the window's settings before they are written; otherwise the old name
  // would be saved.
  GiveUserName();
  m_window.SaveSettings();
}
int32_t CMainWndCallParts::GetReconnectAttempts() { return m_pKernel ? m_pKernel->GetReconnectAttempts() : 0; }
void CMainWndCallParts::SetConnectionSpeed() {
  if (m_pKernel) m_pKernel->SetConnectionSpeed(m_window.Settings().m_nSpeed);
}
TWebConfigValues CMainWndCallParts::WebConfig() {
  return m_pKernel ? m_pKernel->GetWebConfig().GetValues() : TWebConfigValues();
}
uint32_t CMainWndCallParts::GetWebConfigInterval() {
  const int32_t nMs = WebConfig().anInts[eCfgWebConfigInterval];
  // The comparison is made while the value is still signed. Cast first, a configured -1 would
  // become 4294967295 and pass as an enormous interval; compared first, it is raised to the
  // minimum.
  return uint32_t(nMs < kMinWebConfigIntervalMs ? kMinWebConfigIntervalMs : nMs);
}
bool CMainWndCallParts::GetShowOnlineContacts(uint32_t& nIntervalMs) {
  const TWebConfigValues config = WebConfig();
  const int32_t nMs = config.anInts[eCfgShowOnlineContactsInterval];
  // The interval is set, and held to its minimum, even when the answer is false, so the caller
  // gets a defined value either way.
  nIntervalMs = uint32_t(nMs < kMinShowOnlineContactsIntervalMs ? kMinShowOnlineContactsIntervalMs : nMs);
  return config.abFlags[eCfgShowOnlineContacts];
}
int32_t CMainWndCallParts::GetLowBalanceMessageCents() { return WebConfig().anInts[eCfgLowBalanceMessageCents]; }
bool CMainWndCallParts::IsLoggedOn() { return m_pKernel && m_pKernel->IsLoggedOn(); }

CSyncObject* CMainWndCallParts::KernelLock() { return m_pKernel ? m_pKernel->GetLock() : nullptr; }
bool CMainWndCallParts::GetCallGroupId(int32_t nId, int32_t& nGroupId) {
  return m_pKernel && m_pKernel->GetCallGroupId(nId, nGroupId);
}
void CMainWndCallParts::ReleaseCall(int32_t nId, int32_t& nGroupId) {
  // Set before the kernel is asked, so that without a kernel the caller reads -1 and not a
  // leftover value.
  nGroupId = -1;
  if (m_pKernel) m_pKernel->ReleaseCall(nId, nGroupId);
}
int32_t CMainWndCallParts::GetActiveCalls(std::vector<int32_t>* pIds) {
  // Without a kernel the count is 0 and the caller's list is not emptied, so a list that is used
  // again has to be cleared by the caller.
  return m_pKernel ? m_pKernel->GetActiveCalls(pIds) : 0;
}
int32_t CMainWndCallParts::GetHeldCallCount() { return m_pKernel ? m_pKernel->GetHeldCallCount() : 0; }
// Without a kernel the id queries answer -1, while the counts answer 0, so a caller can tell a
// missing call from a count.
int32_t CMainWndCallParts::GetFirstHeldCallId() { return m_pKernel ? m_pKernel->GetFirstHeldCallId() : -1; }
void CMainWndCallParts::ResumeHeldCall(int32_t nId) {
  if (m_pKernel) m_pKernel->HoldCall(nId, false, kAutomaticHold);
}
int32_t CMainWndCallParts::GetConnectedCallId() { return m_pKernel ? m_pKernel->GetConnectedCallId() : -1; }
int32_t CMainWndCallParts::GetRingingCallCount() { return m_pKernel ? m_pKernel->GetRingingCallCount() : 0; }
int32_t CMainWndCallParts::GetEstablishedCallCount() { return m_pKernel ? m_pKernel->GetEstablishedCallCount() : 0; }
bool CMainWndCallParts::IsCallRinging(int32_t nId, int32_t& nDirection) {
  return m_pKernel && m_pKernel->IsCallRinging(nId, nDirection);
}
bool CMainWndCallParts::IsCallSettingUp(int32_t nId, int32_t& nDirection) {
  return m_pKernel && m_pKernel->IsCallSettingUp(nId, nDirection);
}
bool CMainWndCallParts::IsCallActive(int32_t nId) { return m_pKernel && m_pKernel->IsCallActive(nId); }
int32_t CMainWndCallParts::GetCallType(int32_t nId) { return m_pKernel ? m_pKernel->GetCallType(nId) : 0; }
int32_t CMainWndCallParts::GetCallDirection(int32_t nId) { return m_pKernel ? m_pKernel->GetCallDirection(nId) : 0; }
int32_t CMainWndCallParts::GetCallEndCause(int32_t nId) { return m_pKernel ? m_pKernel->GetCallEndCause(nId) : -1; }
bool CMainWndCallParts::GetDurationText(int32_t nId, CString& strText) {
  return m_pKernel && m_pKernel->GetDurationText(nId, strText);
}
CString CMainWndCallParts::GetCallDisplayName(int32_t nId) {
  return m_pKernel ? m_pKernel->GetCallDisplayName(nId) : CString();
}
bool CMainWndCallParts::GetCallNumberAndName(int32_t nId, CString& strNumber, CString& strName, CString& strAccepted) {
  return m_pKernel && m_pKernel->GetCallNumberAndName(nId, strNumber, strName, &strAccepted);
}
void CMainWndCallParts::StartCallUiTimer(int32_t nId, uint32_t nMs) {
  if (m_pKernel) m_pKernel->StartCallUiTimer(nId, nMs);
}
bool CMainWndCallParts::GetClick2CallNumbers(int32_t nId, CString& strOwn, CString& strDestination) {
  return m_pKernel && m_pKernel->GetClick2CallNumbers(nId, strOwn, strDestination);
}
bool CMainWndCallParts::GetClick2CallEndCause(int32_t nId, int32_t& nCause) {
  return m_pKernel && m_pKernel->GetClick2CallEndCause(nId, nCause);
}
void CMainWndCallParts::SendBonusRequest() {
  if (m_pKernel) m_pKernel->SendMessage803();
}
void CMainWndCallParts::RequestOnlineContacts() {
  if (m_pKernel) m_pKernel->SendKeepAlive();
}
void CMainWndCallParts::OnOnlineContactsTimer() { m_connection.OnOnlineContactsTimer(); }
CString CMainWndCallParts::GetCallerIdForCalls() {
  // Read from the user's settings at each request, so an ID chosen in the profile dialog holds
  // from the next call on. Settings that cannot be loaded give an empty text.
  CUserSettings settings(nullptr);
  return settings.Load(m_window.Settings().m_strUserName) ? settings.GetCallerIdForCalls() : CString();
}
CString CMainWndCallParts::GetAllowedCallerId() {
  // A stored caller ID stays in the settings while the operator forbids custom ones; it is merely
  // not used. When the operator allows them again, the old choice is back.
  return WebConfig().abFlags[eCfgAllowCustomCallerId] ? GetCallerIdForCalls() : CString();
}
bool CMainWndCallParts::GetVoiceMailSmsNotice(CString& strNumbers) {
  CUserSettings settings(nullptr);
  // False covers both settings that cannot be loaded and a user who does not want the notice.
  // strNumbers is then left as it was.
  if (!settings.Load(m_window.Settings().m_strUserName) || !settings.GetNotifyBySms()) return false;
  strNumbers = settings.GetNotifyNumbers();
  return true;
}
void CMainWndCallParts::SendSms(const CString& strNumbers, const CString& strText) {
  m_window.SendSms(strNumbers, CString(), CString(), strText);
}
void CMainWndCallParts::EnableDirectCallInput() {
  if (CMainWindowPages* pPages = m_window.Pages())
    if (pPages->DirectCall().GetSafeHwnd()) pPages->DirectCall().EnableInput(true);
}
bool CMainWndCallParts::FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName, int32_t& nKind,
                                        bool& bAmbiguous) {
  // Both results are reset first, so after an early false, for want of a kernel or a number, the
  // caller does not read an old flag or kind. strName is not reset.
  bAmbiguous = false;
  nKind = 0;
  return m_pKernel && !strNumber.IsEmpty() &&
         m_pKernel->GetContactStore().FindByNumber(strNumber, nCountry, strName, nKind, bAmbiguous, 0);
}
bool CMainWndCallParts::IsNumberOfOneContact(const CString& strNumber) {
  CString strName;
  int32_t nKind = 0;
  bool bAmbiguous = false;
  // This and IsNumberOfNoContact are not opposites. For a number marked ambiguous both answer
  // false, so a caller must not take a false from one as a true from the other.
  return FindNumberOwner(strNumber, m_account.ownProfile.m_nCountry, strName, nKind, bAmbiguous) && !bAmbiguous;
}
bool CMainWndCallParts::IsNumberOfNoContact(const CString& strNumber) {
  CString strName;
  int32_t nKind = 0;
  bool bAmbiguous = false;
  // Without a kernel, or for an empty number, nothing is found and nothing is ambiguous, so the
  // answer is true.
  return !FindNumberOwner(strNumber, m_account.ownProfile.m_nCountry, strName, nKind, bAmbiguous) && !bAmbiguous;
}
bool CMainWndCallParts::GetContact(const CString& strKey, CContact& contact) {
  int32_t nKind = 0;
  return m_pKernel && m_pKernel->GetContactStore().GetContact(strKey, nKind, contact);
}
bool CMainWndCallParts::IsValidPhoneNumber(const CString& strText, int32_t nCountry) {
  return ::IsValidPhoneNumber(strText, nCountry, false);
}
bool CMainWndCallParts::FindContactByName(const CString& strText, CContact& contact, bool& bAmbiguous) {
  bAmbiguous = false;
  // An ambiguous name counts as not found. The caller reads bAmbiguous to tell several matches
  // from none, and should use contact only when the answer is true.
  return m_pKernel && m_pKernel->GetContactStore().FindByName(strText, contact, bAmbiguous) && !bAmbiguous;
}
bool CMainWndCallParts::FindContactKind(const CString& strName, int32_t& nKind, int32_t& nCountry) {
  CContact contact;
  // The lookup receives the kind by name, so it starts from 0 and not from whatever the caller had
  // there. After a hit, the kind stored in the contact replaces it. On a miss nCountry stays
  // untouched.
  nKind = 0;
  if (!m_pKernel || !m_pKernel->GetContactStore().FindContact(strName, nKind, contact)) return false;
  nKind = contact.m_eKind;
  nCountry = contact.m_nCountry;
  return true;
}
void CMainWndCallParts::HoldCall(int32_t nId) {
  if (m_pKernel) m_pKernel->HoldCall(nId, true, kAutomaticHold);
}
void CMainWndCallParts::HoldCall(int32_t nId, bool bHold) {
  if (m_pKernel) m_pKernel->HoldCall(nId, bHold, 0);
}
void CMainWndCallParts::AnswerCall(int32_t nId) {
  if (m_pKernel) m_pKernel->AnswerCall(nId);
}
void CMainWndCallParts::HangupCall(int32_t nId, const CString& strReason, int32_t nCause) {
  if (m_pKernel) m_pKernel->HangupCall(nId, strReason, nCause, kEndLocationUser);
}
void CMainWndCallParts::HangupCall(int32_t nId, const CString& strReason) { HangupCall(nId, strReason, 1); }
void CMainWndCallParts::SetCallOtherPartyName(int32_t nId, const CString& strName) {
  if (m_pKernel) m_pKernel->SetCallOtherPartyName(nId, strName);
}
int32_t CMainWndCallParts::GetConferenceCallCount() {
  // A missing kernel, no conference and a conference object of another class all count as zero
  // calls.
  auto* pConference = m_pKernel ? dynamic_cast<CCallConference*>(m_pKernel->GetConference()) : nullptr;
  return pConference ? pConference->GetCallCount() : 0;
}
void CMainWndCallParts::AddCallToConference(int32_t nId) {
  if (m_pKernel) m_pKernel->AddCallToConference(nId);
}
bool CMainWndCallParts::IsCallInConference(int32_t nId) { return m_pKernel && m_pKernel->IsCallInConference(nId); }
void CMainWndCallParts::ChangeAudioDevices(const CString& strInput, const CString& strOutput) {
  if (m_pKernel) m_pKernel->ChangeAudioDevices(strInput, strOutput);
}
bool CMainWndCallParts::IsCallOnHold(int32_t nId) { return m_pKernel && m_pKernel->IsCallOnHold(nId); }
void CMainWndCallParts::SendDtmf(int32_t nCallId, char chKey) {
  if (m_pKernel) m_pKernel->InsertCallTone(nCallId, chKey);
}

// ---- Sounds ------------------------------------------------------------------------

TToneDevices CMainWndCallParts::Devices() {
  const TMainSettings& settings = m_window.Settings();
  // Put together anew at each request. The speaker-phone state comes from the window and not from
  // the settings, so switching that mode takes effect the next time the devices are asked for.
  TToneDevices devices;
  devices.strRingDevice = settings.m_strRingDevice;
  devices.strOutputDevice = settings.m_strOutputDevice;
  devices.strOutputDeviceSP = settings.m_strOutputDeviceSP;
  devices.bSpeakerPhone = m_window.m_bSpeakerPhone;
  devices.bPcSpeaker = settings.m_nPcSpeaker != 0;
  return devices;
}
int32_t CMainWndCallParts::ResolveWaveOut(const CString& strDevice) {
  // ResolveAudioDevice gets a copy of the name, so the caller's setting stays as it is even if the
  // lookup changes its argument.
  CString strName = strDevice;
  return ::ResolveAudioDevice(2, strName);
}
// The value of ePlayer is the index into the list filled in the constructor. The list does not
// change afterwards, so the reference stays good for the life of this object.
ITonePlayer& CMainWndCallParts::Player(ETonePlayer ePlayer) { return *m_players[size_t(ePlayer)]; }
void CMainWndCallParts::AcquireMixer(int32_t nDevice) { AcquireWaveOutMixer(nDevice, nullptr); }
void CMainWndCallParts::ReleaseMixer(int32_t nDevice) { ReleaseWaveOutMixer(nDevice, nullptr); }
void CMainWndCallParts::StartPcSpeakerRing() { m_pPcRinger->ringer.Start(); }
void CMainWndCallParts::StopPcSpeakerRing() { m_pPcRinger->ringer.Stop(); }

// ---- Popups -------------------------------------------------------------------------------

void CMainWndCallParts::ShowLogonNotice(const CString& strText) {
  if (m_window.m_pLogonNoticePopup->GetSafeHwnd()) m_window.m_pLogonNoticePopup->Show(strText);
}
void CMainWndCallParts::HideLogonNotice() {
  if (m_window.m_pLogonNoticePopup->GetSafeHwnd()) m_window.m_pLogonNoticePopup->Hide();
}
bool CMainWndCallParts::IsMessagePopupVisible() {
  return m_window.m_pMessagePopup->GetSafeHwnd() && m_window.m_pMessagePopup->IsWindowVisible();
}
void CMainWndCallParts::ShowMissedCallsPopup(const CString& strText, const CString& strSecondText) {
  if (m_window.m_pMissedCallsPopup->GetSafeHwnd()) m_window.m_pMissedCallsPopup->ShowMessage(strText, strSecondText);
}
void CMainWndCallParts::HideNoticePopups() {
  // The logon notice and the error popup are not in this list, so they stay on the screen when the
  // notices are hidden.
  for (CTaskbarWnd* pPopup :
       {m_window.m_pMissedCallsPopup.get(), m_window.m_pMessagePopup.get(), m_window.m_pHistoryPopup.get()})
    if (pPopup->GetSafeHwnd()) pPopup->HidePopup();
}
void CMainWndCallParts::ShowErrorPopup(const CString& strText) {
  CTaskbarWnd& popup = *m_window.m_pErrorPopup;
  if (!popup.GetSafeHwnd()) return;
  // An error still on the screen is taken down first, so the new text starts from a hidden popup.
  if (popup.IsWindowVisible()) popup.HidePopup();
  popup.ShowMessage("Error:", strText);
}

// ---- Call objects ----------------------------------------------------------------------

std::unique_ptr<CCall> CMainWndCallParts::NewCall(bool bQuiet) {
  // The speaker-phone's devices while that mode is on; the account's
  // balance for the call's charge display.
  const TMainSettings& settings = m_window.Settings();
  // Read once, so output and input come from the same mode: either both speaker-phone devices or
  // both ordinary ones. The choice is made when the call object is built.
  const bool bSpeakerPhone = m_window.m_bSpeakerPhone;
  // CCall takes the balance in two halves, the low 32 bits first. A balance of 5000000000 goes
  // over as 705032704 and 1, and -1 as 4294967295 and -1. The unsigned cast keeps the shift free
  // of the sign.
  const int64_t llBalance = m_accountInfo.Info().balance.llBalance;
  return std::make_unique<CCall>(nullptr, m_account.strUserName, m_window.GetSafeHwnd(), kCallMessage, m_pCallKernel,
                                 bQuiet, bSpeakerPhone ? settings.m_strOutputDeviceSP : settings.m_strOutputDevice,
                                 bSpeakerPhone ? settings.m_strInputDeviceSP : settings.m_strInputDevice,
                                 settings.m_nAutoVolumeControl != 0, uint32_t(uint64_t(llBalance)),
                                 int32_t(uint64_t(llBalance) >> 32));
}

// ---- Power events ----------------------------------------------------------------------

bool CMainWndCallParts::AllowSuspendDuringCall() {
  // The suspend question of the shell's small windows stands in here as a
  // plain Yes/No box until that dialog exists.
  return ::MessageBoxA(m_window.GetSafeHwnd(), "A call is in progress. Allow the computer to suspend?",
                       PHONARO_PRODUCT_NAME, MB_YESNO | MB_ICONQUESTION) != IDNO;
}
void CMainWndCallParts::Logoff() {
  if (m_pKernel) m_pKernel->Logoff(TCodeText{11, "Windows was suspended, either automatic or manual."});
}
void CMainWndCallParts::Logon() {
  if (!m_pKernel) return;
  // The name is taken from the window's settings first, because no event has to have refreshed
  // m_account before this logon.
  TakeUserName();
  m_window.SetSmsFreeTrialMode(true);
  CString strPassword = m_window.GetAccountPassword();
  m_pKernel->Logon(m_account.strUserName, strPassword);
}

// ---- Incoming calls ----------------------------------------------------------------------

bool CMainWndCallParts::CallsOnlyFromContacts() { return m_window.Settings().m_nAllowCalls == 1; }
bool CMainWndCallParts::AllowMultipleCalls() { return m_window.Settings().m_bAllowMultiCalls; }
bool CMainWndCallParts::IsContact(const CString& strName) {
  int32_t nKind = 0;
  return m_pKernel && m_pKernel->GetContactStore().Exists(strName, nKind);
}
bool CMainWndCallParts::FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName) {
  int32_t nKind = 0;
  bool bAmbiguous = false;
  // Drops the kind and the ambiguity mark. A caller that must tell one owner from several needs
  // the longer overload.
  return FindNumberOwner(strNumber, nCountry, strName, nKind, bAmbiguous);
}
bool CMainWndCallParts::StartInboundCall(const CVoipSignalingMessageV2& offer, bool bP2P, int32_t nCause,
                                         bool bRefuse, int32_t nPartyType, int32_t& nCallId) {
  if (!m_pCallKernel) return false;
  // Until release() below, the unique_ptr owns the call, so a start that fails deletes it on
  // return.
  std::unique_ptr<CCall> pCall = NewCall(false);
  // A party type of 3 becomes a flag here; StartCall passes the same 3 for a SIP call. The refusal
  // and the party type go only to a P2P offer, as the PSTN start takes neither.
  const bool bStarted = bP2P ? pCall->StartInboundP2P(offer, nCallId, nCause, bRefuse, nPartyType == 3)
                             : pCall->StartInboundPstn(offer, nCallId, nCause);
  if (!bStarted) return false;
  // The kernel's table of calls owns it now.
  pCall.release();
  return true;
}

bool CMainWndCallParts::StartCall(const TOutgoingCall& call, int32_t& nCallId, CString& strOtherParty,
                                  CString& strNumber, CString& strError) {
  if (!m_pCallKernel) {
    strError = "No kernel";
    return false;
  }
  std::unique_ptr<CCall> pCall = NewCall(call.bQuiet);
  // Null unless the caller asked for the conference, there is a kernel and its object has the
  // right class. The call is started with a null conference then, and the request does not fail
  // for it.
  auto* pConference =
      call.bJoinConference && m_pKernel ? dynamic_cast<CCallConference*>(m_pKernel->GetConference()) : nullptr;
  bool bStarted = false;
  // The first matching kind wins: PSTN before echo, and echo before an ordinary user call. An echo
  // call is started without SIP, with party type 1 and as a known contact, whatever the request
  // says on these points.
  if (call.bPstn)
    bStarted = pCall->StartOutboundPstn(call.strDestination, call.nCountry, call.bHideNumber, call.strCallerId,
                                        nCallId, pConference, call.nWanRoute, call.bKnownContact);
  else if (call.bEcho)
    bStarted = pCall->StartOutboundP2PCall(int32_t(GetLanguageId()), call.strDestination, call.nCountry, false,
                                           nCallId, call.strCallerId, pConference, 1, true);
  else
    bStarted = pCall->StartOutboundP2P(call.strDestination, call.nCountry, call.bSip, nCallId, call.strCallerId,
                                       pConference, call.bSip ? 3 : 1, call.bKnownContact);
  if (!bStarted) {
    // The text has to be fetched before the return, since pCall deletes the failed call on the way
    // out.
    strError = pCall->GetEndCauseText();
    return false;
  }
  // Both texts are read while pCall still points to the call; after release() it is null.
  strOtherParty = pCall->GetOtherPartyName();
  strNumber = pCall->GetNumber();
  // The kernel's table of calls owns it now.
  pCall.release();
  return true;
}

bool CMainWndCallParts::StartClick2Call(const CString& strOwnNumber, const CString& strNumber, int32_t nCountry,
                                        bool bHide, int32_t& nId, bool bKnownContact) {
  if (!m_pCallKernel) return false;
  auto pClick2Call =
      std::make_unique<CClick2Call>(m_account.strUserName, m_window.GetSafeHwnd(), kClick2CallMessage, m_pCallKernel);
  // On failure the unique_ptr deletes the object as the function returns. After a successful start
  // it must not, so release() lets go of it without deleting.
  if (!pClick2Call->Start(strOwnNumber, strNumber, uint32_t(nCountry), bHide, &nId, bKnownContact)) return false;
  pClick2Call.release();
  return true;
}

// ---- The window's handlers -------------------------------------------------------------

LRESULT CPhonaroDlg::OnKernelEvent(WPARAM wParam, LPARAM lParam) {
  // The chats come first, while the payload still exists: after this it is either freed in the
  // else branch or handed to the notification object, which holds DeleteKernelPayload for that
  // purpose.
  ForwardKernelEventToChats(wParam, lParam);
  if (m_pCallParts)
    m_pCallParts->OnKernelEvent(wParam, lParam);
  else
    DeleteKernelPayload(int32_t(wParam), lParam);
  return 0;
}

LRESULT CPhonaroDlg::OnCallEvent(WPARAM wParam, LPARAM lParam) {
  // The payload comes with the message, so this handler must pass it on or free it. Returning
  // without doing either would leak it, and doing both would free it twice.
  if (m_pCallParts)
    m_pCallParts->OnCallEvent(wParam, lParam);
  else
    DeleteCallPayload(int32_t(wParam), lParam);
  return 0;
}

LRESULT CPhonaroDlg::OnClick2CallEvent(WPARAM wParam, LPARAM lParam) {
  // Click2Call payloads have a delete function of their own; the one for ordinary calls must not
  // be used here.
  if (m_pCallParts)
    m_pCallParts->OnClick2CallEvent(wParam, lParam);
  else
    DeleteClick2CallPayload(int32_t(wParam), lParam);
  return 0;
}

LRESULT CPhonaroDlg::OnDtmfToonjesDone(WPARAM wParam, LPARAM) {
  // A notice that arrives without call parts can simply be dropped, as wParam holds a number and
  // there is nothing to free.
  if (m_pCallParts) m_pCallParts->OnDialTonesDone(wParam);
  return 0;
}

LRESULT CPhonaroDlg::OnPowerBroadcast(WPARAM wParam, LPARAM lParam) {
  // Without call parts there is no call to protect, and TRUE lets the power event go ahead.
  return m_pCallParts ? m_pCallParts->OnPowerBroadcast(wParam, lParam) : TRUE;
}

LRESULT CPhonaroDlg::OnVoipApiRequest(WPARAM wParam, LPARAM lParam) {
  if (m_pCallParts) m_pCallParts->OnApiRequest(wParam, lParam);
  return 0;
}
