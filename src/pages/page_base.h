// CPageBase: what the seven pages of the main window share. A page is a
// modeless skinned child dialog that Enter, Escape and WM_CLOSE never end
// or hide; every key press goes first to the main window's shortcuts; a
// page with tooltips asks its own table for their texts.
//
// Pages reach the main window only through the services handed to them.
#pragma once

#include <functional>
#include <map>

#include "afx/afxcmn.h"
#include "pages/charge_texts.h"
#include "skin/skin_dialog.h"

// What every page asks of the main window.
struct TPageServices {
  // A key message: true when the main window took it as a shortcut.
  std::function<bool(MSG*)> fnHandleShortcut;
  // False while a dialog in front must keep the focus.
  std::function<bool()> fnCanPageTakeFocus;
};

class CPageBase : public CSkinDialog {
 public:
  CPageBase(UINT nTemplateId, const TPageServices& services);

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose() {}
  // The tooltip of each control, by id; a page adds its tools and texts in
  // its OnInitDialog.
  void EnableToolTipTable();
  void AddToolTip(UINT nControlId, const CString& strText);
  BOOL OnToolTipNeedText(UINT nId, NMHDR* pHeader, LRESULT* pResult);
  // The tooltip's text of the control; the table's text unless the page
  // computes one.
  virtual CString GetToolTipText(UINT nControlId) const;
  // A message after the main window's shortcuts passed it: true when the
  // page took it.
  virtual bool PreTranslatePageMessage(MSG*) { return false; }
  CToolTipCtrl& GetToolTip() { return m_toolTip; }
  // A charge answer (ChargeInfoAnswer) for the page's request: the price
  // text built by the format, and a visible tooltip rebuilt with it. The
  // reply in lParam is freed on every path.
  using TChargeFormat = CString (*)(const CVoipSignalingMessageV2* pReply, const TChargeTextTools& tools);
  void TakeChargeReply(CChargeInfoRequest& request, WPARAM wParam, LPARAM lParam,
                       const std::function<void(uint32_t)>& fnCancel,
                       const std::function<CString(int64_t)>& fnFormatMoney, TChargeFormat pfnFormat);
  DECLARE_MESSAGE_MAP()

  TPageServices m_services;

 private:
  CToolTipCtrl m_toolTip;
  std::map<UINT, CString> m_toolTexts;
  CString m_strToolTip;  // the text being shown outlives the notification
};
