// CChildDlgActiveCalls: the active calls page. One row per running call,
// call group or click-to-call, kept up to date from the kernel; a row menu
// to answer, end, hold and conference calls; the connected call's
// microphone and speaker levels; the speaker volume slider. The main window
// adds and removes the rows and asks the page which call a button acts on.
#pragma once

#include <cstdint>
#include <functional>

#include "pages/active_call_list_ctrl.h"
#include "pages/active_calls_kernel.h"
#include "pages/page_base.h"
#include "ui/gdiimage.h"

class CPagePopupMenu;
class CSkinProgressCtrl;

struct TActiveCallsServices {
  // The display name of the user's contact (a user of the service first,
  // then a telephone-number contact); empty when there is none.
  std::function<CString(const CString& strUserName)> fnContactNameOfUser;
  // The name of the telephone-number contact that owns the number; empty
  // when none does.
  std::function<CString(const CString& strNumber)> fnPhoneContactNameOfNumber;
  // The user's display picture; false when none is stored.
  std::function<bool(const CString& strUserName, CGdiImage& picture)> fnLoadDisplayPicture;
  std::function<void(int32_t nCallId)> fnAnswerCall;
  std::function<void(CWnd* pSlider)> fnVolumeSlider;
  // The main window's own menu, for no or several selected rows.
  std::function<void(CWnd* pWnd, CPoint point)> fnMainContextMenu;
  // The account user name, the language's number, for the disclaimer link.
  std::function<CString()> fnUserName;
  std::function<uint32_t()> fnLanguageId;
  std::function<void(const CString& strText)> fnShowMessage;
};

class CChildDlgActiveCalls : public CPageBase {
 public:
  static constexpr UINT kOpenDisclaimer = WM_APP + 0;

  CChildDlgActiveCalls(const TPageServices& page, IActiveCallsKernel& kernel, const TActiveCallsServices& services);

  bool LoadSkin(CSkinDocument& document);
  CActiveCallListCtrl& GetList() { return m_list; }

  void AddCall(int32_t nId);
  void RemoveCall(int32_t nId);
  void UpdateCall(int32_t nId);
  void RefreshCallContacts();

  int GetCallCount() const;
  int32_t GetCallAt(int nIndex) const;
  int GetSelectedCount() const;
  int32_t GetFirstSelectedCall() const;
  bool IsCallSelectedAt(int nIndex) const;
  bool HasCall(int32_t nId) const;
  bool HasActiveCall() const;
  bool HasActiveSelectedCall() const;
  int GetActiveCallCount() const;
  bool IsCallActiveAt(int nIndex) const;
  CString GetCallDisplayNameAt(int nIndex) const;
  int32_t GetCallToAnswer() const;
  void AnswerFirstRingingCall();

  // Holds or resumes the call; a resumed call holds every other one.
  void ToggleHold(int32_t nId);
  // Leaves in the row menu what applies to the call.
  void TrimRowMenu(CPagePopupMenu& menu, int32_t nId) const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnAnswerCall();
  void OnEndCall();
  void OnHoldCall();
  void OnAddToConference();
  void OnRemoveFromConference();
  void OnListDblClk(NMHDR* pHeader, LRESULT* pResult);
  void OnTimer(UINT_PTR nIdEvent);
  void OnHScroll(UINT nCode, UINT nPos, CWnd* pScrollBar);
  void OnVScroll(UINT nCode, UINT nPos, CWnd* pScrollBar);
  LRESULT OnOpenDisclaimer(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  bool IsRingingInbound(int32_t nId) const;
  void Volume(CWnd* pScrollBar);
  CString DisclaimerUrl() const;

  IActiveCallsKernel& m_kernel;
  TActiveCallsServices m_calls;
  CActiveCallListCtrl* m_pList = nullptr;
  CSkinProgressCtrl* m_pSpeakerLevel = nullptr;
  CSkinProgressCtrl* m_pMicLevel = nullptr;
  CActiveCallListCtrl m_list;
};
