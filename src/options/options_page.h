// COptionsPage: the base of a dialog page shown inside another dialog's
// frame (the options sheet, the add-contact dialog, the contact-import
// wizard). Its template is an ordinary captioned dialog, so it can be laid
// out as one; the page turns it into a hidden borderless child of its host,
// which positions and shows it.
#pragma once

#include "afx/afxdlg.h"

class COptionsPage : public CDialog {
 public:
  explicit COptionsPage(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

  // Creates the page as a hidden child of the host, whatever the template
  // says about caption, frame, popup or visibility.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;

  // Kept for pages that want a hook of their own; the base does nothing.
  virtual void OnPageHook() {}

  // The styles a page loses and the one it gains.
  static constexpr DWORD kRemovedStyles = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  static constexpr DWORD kAddedStyles = WS_CHILD;

 protected:
  // A window attached to a page object loses the frame styles too.
  void PreSubclassWindow() override;
  void DoDataExchange(CDataExchange* pDX) override;

  DECLARE_MESSAGE_MAP()
};
