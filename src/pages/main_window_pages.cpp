/*
 * Builds the main window's pages, gives them to the skin as views, creates their windows and
 * passes the skin on. The constructor makes only the page objects; their windows come in Create,
 * and the destructor takes down those that still exist. The history page is the optional one, so
 * each use of it tests for null. The active calls page is made in any case and talks to an empty
 * kernel when none is given. The pages keep references into this object and into the services, so
 * both have to outlive them.
 */
#include "pages/main_window_pages.h"

#include "skin/skin_document.h"

namespace {

// No calls: the active calls page of a window without a kernel.
class CNoCalls final : public IActiveCallsKernel {
 public:
  int32_t GetObjectKind(int32_t) override { return 0; }
  // The bool queries leave their reference arguments untouched, so a caller has to test the result
  // before it reads them.
  bool GetCallGroupId(int32_t, int32_t&) override { return false; }
  bool GetClick2CallNumbers(int32_t, CString&, CString&) override { return false; }
  bool GetPeerUserName(int32_t, CString&) override { return false; }
  bool GetCallNumberAndName(int32_t, CString&, CString&) override { return false; }
  CString GetStateText(int32_t) override { return CString(); }
  CString GetDurationText(int32_t) override { return CString(); }
  CString GetChargeText(int32_t) override { return CString(); }
  CString GetTimeText(int32_t) override { return CString(); }
  CString GetComparisonText(int32_t) override { return CString(); }
  CString GetCallDisplayName(int32_t) override { return CString(); }
  int32_t GetCallType(int32_t) override { return 0; }
  bool IsCallActive(int32_t) override { return false; }
  bool IsCallOnHold(int32_t) override { return false; }
  bool IsCallRinging(int32_t, int32_t&) override { return false; }
  bool IsCallSettingUp(int32_t) override { return false; }
  bool IsCallEstablished(int32_t) override { return false; }
  bool IsCallInConference(int32_t) override { return false; }
  int32_t GetConnectedCallId() override { return -1; }
  bool GetCallLevels(int32_t, float[4]) override { return false; }
  void HoldCall(int32_t, bool) override {}
  void HangupCall(int32_t, const CString&, int32_t, int32_t) override {}
  void AddToConference(int32_t) override {}
  void RemoveFromConference(int32_t) override {}
  void SetCallOtherPartyName(int32_t, const CString&) override {}
};

// Each id is passed to the matching page's Create below, so it has to name a dialog template in
// the resources.
constexpr UINT kStartTemplate = 723;
constexpr UINT kContactsTemplate = 164;
constexpr UINT kNumpadTemplate = 163;
constexpr UINT kDirectCallTemplate = 853;
constexpr UINT kSmsTemplate = 854;
constexpr UINT kHistoryTemplate = 165;
constexpr UINT kActiveCallsTemplate = 724;

}  // namespace

// m_startFigures is declared ahead of the pages and therefore already exists when StartServices
// binds a reference to it.
CMainWindowPages::CMainWindowPages(const TMainWindowPageServices& services)
    : m_pStart(std::make_unique<CChildDlgStart>(services.page, StartServices(services.start, m_startFigures))),
      m_pContacts(std::make_unique<CChildDlgContacts>(services.page, services.contacts)),
      m_pNumpad(std::make_unique<CChildDlgNumpad>(services.page, services.dialPad)),
      m_pDirectCall(std::make_unique<CChildDlgDirectCall>(services.page, services.directCall)),
      m_pSms(std::make_unique<CChildDlgSms>(services.page, services.sms)) {
  IActiveCallsKernel* pCalls = services.pActiveCalls;
  if (!pCalls) {
    m_pNoCalls = std::make_unique<CNoCalls>();
    pCalls = m_pNoCalls.get();
  }
  // Both pointers are dereferenced here, so one without the other gives no history page.
  if (services.pHistoryStore && services.pHistoryReader)
    m_pHistory = std::make_unique<CChildDlgHistory>(services.page, *services.pHistoryStore, *services.pHistoryReader,
                                                    services.history);
  m_pActiveCalls = std::make_unique<CChildDlgActiveCalls>(services.page, *pCalls, services.activeCalls);
}

// Works on a copy, so the caller's services stay unchanged; an fnAccount that is already set wins.
// The lambda holds a reference to the figures, and its explicit return type matters: without it
// the lambda would return a copy, and countdowns would not reach m_startFigures.
TStartPageServices CMainWindowPages::StartServices(const TStartPageServices& services, TStartAccountFigures& figures) {
  TStartPageServices bound = services;
  if (!bound.fnAccount) bound.fnAccount = [&figures]() -> TStartAccountFigures& { return figures; };
  return bound;
}

// The IsWindow test passes over a page whose window was never created or has already gone, and the
// null test covers the missing history page.
CMainWindowPages::~CMainWindowPages() {
  // The windows go before the objects they use.
  for (CWnd* pPage : {static_cast<CWnd*>(m_pStart.get()), static_cast<CWnd*>(m_pContacts.get()),
                      static_cast<CWnd*>(m_pNumpad.get()),
                      static_cast<CWnd*>(m_pDirectCall.get()), static_cast<CWnd*>(m_pSms.get()),
                      static_cast<CWnd*>(m_pHistory.get()),
                      static_cast<CWnd*>(m_pActiveCalls.get())})
    if (pPage && ::IsWindow(pPage->m_hWnd)) pPage->DestroyWindow();
}

// Registration comes before creation, so the skin is handed page objects that have no window yet.
// A failure undoes nothing: the views stay registered and the pages created so far stay until the
// destructor.
bool CMainWindowPages::Create(CSkinDialog& mainWindow, const std::function<void(char)>& fnStep) {
  // The views in tab order; without a history store the history page's
  // place in the skin stays empty.
  mainWindow.AddSkinView("Start", m_pStart.get());
  mainWindow.AddSkinView("contacts", m_pContacts.get());
  mainWindow.AddSkinView("numpad", m_pNumpad.get());
  mainWindow.AddSkinView("DirectCall", m_pDirectCall.get());
  mainWindow.AddSkinView("Sms", m_pSms.get());
  if (m_pHistory) mainWindow.AddSkinView("CallList", m_pHistory.get());
  mainWindow.AddSkinView("ActiveCalls", m_pActiveCalls.get());
  // Returns true in every case, so that a step can stand in the && chain below without stopping
  // it.
  auto step = [&fnStep](char cStep) {
    if (fnStep) fnStep(cStep);
    return true;
  };
  // The order of creation differs from the tab order, with the contacts second to last. The chain
  // stops at the first failure, so the last letter handed on tells where: after 'b' it was the
  // numpad, after 'c' the direct call or the SMS page. Without a history page 'd' is still handed
  // on and its term counts as success.
  return step('a') && m_pStart->Create(kStartTemplate, &mainWindow) && step('b') &&
         m_pNumpad->Create(kNumpadTemplate, &mainWindow) && step('c') &&
         m_pDirectCall->Create(kDirectCallTemplate, &mainWindow) && m_pSms->Create(kSmsTemplate, &mainWindow) &&
         step('d') && (!m_pHistory || m_pHistory->Create(kHistoryTemplate, &mainWindow)) && step('e') &&
         m_pContacts->Create(kContactsTemplate, &mainWindow) && step('f') &&
         m_pActiveCalls->Create(kActiveCallsTemplate, &mainWindow);
}

void CMainWindowPages::LoadSkin(CSkinDocument& document) {
  m_pStart->LoadSkin(document);
  m_pContacts->LoadSkin(document);
  m_pNumpad->LoadSkin(document);
  m_pDirectCall->LoadSkin(document);
  m_pSms->LoadSkin(document);
  if (m_pHistory) m_pHistory->LoadSkin(document);
  m_pActiveCalls->LoadSkin(document);
  m_pContacts->GetList().LoadSkin(document);
  if (m_pHistory) m_pHistory->GetList().LoadSkin(document);
  m_pActiveCalls->GetList().LoadSkin(document);
}
