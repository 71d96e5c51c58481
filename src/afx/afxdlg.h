// CDialog: a dialog from a template, modal (DoModal) or modeless (Create),
// with dialog data exchange (afxdd.h).
//
// A modal dialog runs its own message loop (CWnd::RunModalLoop) while its
// owner is disabled, so messages still pass through PreTranslateMessage and
// a modal dialog may open another one from a handler (the loops nest).
// EndDialog ends the loop; DoModal then destroys the window and returns the
// result. IDOK and IDCANCEL commands reach the virtual OnOK (which takes the
// data from the controls with UpdateData and ends the dialog) and OnCancel.
// Templates come from the resources of AfxGetResourceHandle(), or from
// memory.
#pragma once

#include <windows.h>

#include "afx/afxwnd.h"

class CDataExchange;

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

  CDialog() = default;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  explicit CDialog(LPCTSTR pszTemplateName, CWnd* pParentWnd = nullptr);

  // Modal: the result given to EndDialog, or -1 when the dialog could not
  // be created (or the loop was left by WM_QUIT).
  virtual INT_PTR DoModal();
  // Makes the next DoModal use an in-memory template.
  BOOL InitModalIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd = nullptr);

  // Modeless; the window lives until DestroyWindow.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  BOOL Create(LPCTSTR pszTemplateName, CWnd* pParentWnd = nullptr);
  BOOL CreateIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd = nullptr);

  void EndDialog(int nResult);
  // With bSaveAndValidate the controls' values go into the members
  // (validated); otherwise the members are shown in the controls. FALSE
  // when a value was refused (the user was told and the control has the
  // focus).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
  void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, WPARAM(pWndCtrl->m_hWnd), 1); }
  void SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
  DWORD GetDefID() const { return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  // The dialog's own map, then the application object for commands.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // Creates the window from the template with the class layer's dialog
  // procedure, binding this object to it.
  BOOL CreateDlgIndirect(LPCDLGTEMPLATE pTemplate, CWnd* pParentWnd, HINSTANCE hInstance);

  LPCTSTR m_lpszTemplateName = nullptr;
  LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  // The template of m_lpszTemplateName or m_lpDialogTemplate, or null.
  LPCDLGTEMPLATE FindTemplate() const;
  // The window that a modal dialog disables while it runs.
  HWND FindModalOwner() const;
};

// The dialog procedure of every CDialog: WM_INITDIALOG calls OnInitDialog.
INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

// A message box owned by the thread's active window, captioned with the
// application's name when there is an application object.
int AfxMessageBox(LPCTSTR pszText, UINT nType = MB_OK, UINT nIDHelp = 0);

