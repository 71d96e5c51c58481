// The main window's pages as one set: made with their services, registered
// as views of the main window under their skin names (in tab order) so
// that the skin places them and the window finds them by name, created
// hidden, and skinned together with their lists.
#pragma once

#include <functional>
#include <memory>

#include "pages/active_calls_page.h"
#include "pages/contacts_page.h"
#include "pages/dial_pad_page.h"
#include "pages/direct_call_page.h"
#include "pages/history_page.h"
#include "pages/sms_page.h"
#include "pages/start_page.h"

class CSkinDocument;

struct TMainWindowPageServices {
  TPageServices page;
  TStartPageServices start;
  TContactsPageServices contacts;
  TDialPadServices dialPad;
  TDirectCallServices directCall;
  TSmsPageServices sms;
  IActiveCallsKernel* pActiveCalls = nullptr;
  TActiveCallsServices activeCalls;
  // The history page is made only with its store and reader.
  CHistoryStore* pHistoryStore = nullptr;
  IHistoryEntryReader* pHistoryReader = nullptr;
  THistoryPageServices history;
};

class CMainWindowPages {
 public:
  explicit CMainWindowPages(const TMainWindowPageServices& services);
  ~CMainWindowPages();

  // Registers the pages as the window's views and creates them; false when
  // one could not be created. Before each step of the creation the step's
  // letter is handed on, 'a' (the start page) to 'f' (the active calls).
  bool Create(CSkinDialog& mainWindow, const std::function<void(char)>& fnStep = nullptr);
  // Every page's images, then the lists'.
  void LoadSkin(CSkinDocument& document);

  CChildDlgStart& Start() { return *m_pStart; }
  CChildDlgContacts& Contacts() { return *m_pContacts; }
  CChildDlgNumpad& Numpad() { return *m_pNumpad; }
  CChildDlgDirectCall& DirectCall() { return *m_pDirectCall; }
  CChildDlgSms& Sms() { return *m_pSms; }
  CChildDlgActiveCalls& ActiveCalls() { return *m_pActiveCalls; }
  // Null when no store was given.
  CChildDlgHistory* History() { return m_pHistory.get(); }
  // The account's figures the start page shows, unless the services give
  // their own; the start page's timers count them down.
  TStartAccountFigures& StartFigures() { return m_startFigures; }

 private:
  static TStartPageServices StartServices(const TStartPageServices& services, TStartAccountFigures& figures);

  TStartAccountFigures m_startFigures;
  std::unique_ptr<CChildDlgStart> m_pStart;
  std::unique_ptr<CChildDlgContacts> m_pContacts;
  std::unique_ptr<CChildDlgNumpad> m_pNumpad;
  std::unique_ptr<CChildDlgDirectCall> m_pDirectCall;
  std::unique_ptr<CChildDlgSms> m_pSms;
  std::unique_ptr<IActiveCallsKernel> m_pNoCalls;  // stands in when no kernel is given
  std::unique_ptr<CChildDlgHistory> m_pHistory;
  std::unique_ptr<CChildDlgActiveCalls> m_pActiveCalls;
};
