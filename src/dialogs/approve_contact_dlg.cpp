/*
 * Runs the two modal questions around a contact request. The outgoing dialog takes its sentence
 * and counter formats from its own controls, fills them in, and keeps m_strMessage in step with
 * the edit box so that the caller can read the request text after the dialog has closed. The
 * incoming dialog shows the requester's name and greeting, hands the profile view to a callback,
 * and ends with its own result code when the logged-off message arrives.
 */
#include "dialogs/approve_contact_dlg.h"

#include "dialogs/dialogsres.h"
#include "shell/html_text.h"
#include "shell/resourcestrings.h"
#include "shell/translationset.h"

// --- Outgoing request ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CApproveContactOutDlg, CDialog)
  ON_EN_CHANGE(IDC_APPROVE_OUT_MESSAGE, UpdateCharCount)
END_MESSAGE_MAP()

CApproveContactOutDlg::CApproveContactOutDlg(const CContact& contact, CWnd* pParent)
    : CDialog(IDD_APPROVE_OUT, pParent),
      m_strDisplayName(contact.m_strDisplayName),
      m_strUserName(contact.m_strUserName),
      m_strMessage(LoadResourceString(IDS_APPROVE_DEFAULT)) {}

BOOL CApproveContactOutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendDlgItemMessageA(m_hWnd, IDC_APPROVE_OUT_MESSAGE, EM_LIMITTEXT, kMaxMessage, 0);
  TranslateWindow(this, false);
  CString strFormat;
  // The control's text is the format itself, so it is read after TranslateWindow and before the
  // finished sentence replaces it.
  GetDlgItemText(IDC_APPROVE_OUT_TEXT, strFormat);
  const CString strName =
      m_strDisplayName.IsEmpty() ? m_strUserName : m_strDisplayName + " (" + m_strUserName + ")";
  CString strText;
  strText.Format(strFormat, (LPCTSTR)strName);
  SetDlgItemText(IDC_APPROVE_OUT_TEXT, strText);
  // Kept in a member because the first count overwrites the control, and each later count needs
  // the format again. It must be read before UpdateCharCount runs.
  GetDlgItemText(IDC_APPROVE_OUT_COUNTER, m_strCounterFormat);
  SetDlgItemText(IDC_APPROVE_OUT_MESSAGE, m_strMessage);
  UpdateCharCount();
  return TRUE;
}

void CApproveContactOutDlg::UpdateCharCount() {
  GetDlgItemText(IDC_APPROVE_OUT_MESSAGE, m_strMessage);
  CString strCounter;
  strCounter.Format(m_strCounterFormat, m_strMessage.GetLength(), kMaxMessage);
  SetDlgItemText(IDC_APPROVE_OUT_COUNTER, strCounter);
}

void CApproveContactOutDlg::OnOK() {
  GetDlgItemText(IDC_APPROVE_OUT_MESSAGE, m_strMessage);
  EndDialog(IDOK);
}

CString CApproveContactOutDlg::GetRequestText() const {
  // An unchanged greeting travels as an empty text; the incoming dialog puts its own default
  // greeting in place of an empty one, so the reader sees it from their own string table.
  return m_strMessage == LoadResourceString(IDS_APPROVE_DEFAULT) ? CString() : m_strMessage;
}

// --- Incoming request ------------------------------------------------------------

BEGIN_MESSAGE_MAP(CApproveContactInDlg, CDialog)
  ON_BN_CLICKED(IDC_APPROVE_IN_PROFILE, OnViewProfile)
END_MESSAGE_MAP()

CApproveContactInDlg::CApproveContactInDlg(const CContact& requester, UINT nLoggedOffMessage,
                                           std::function<void(const CContact&)> fnShowProfile, CWnd* pParent)
    : CDialog(IDD_APPROVE_IN, pParent),
      m_requester(requester),
      m_nLoggedOffMessage(nLoggedOffMessage),
      m_fnShowProfile(std::move(fnShowProfile)) {}

BOOL CApproveContactInDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  // The control is attached to m_html before the text is set, so that the text goes to the
  // subclassed control.
  m_html.SubclassDlgItem(IDC_APPROVE_IN_HTML, this);
  CString strName = m_requester.m_strUserName;
  if (!m_requester.m_strDisplayName.IsEmpty()) {
    strName.Format("%s (%s)", (LPCTSTR)m_requester.m_strDisplayName, (LPCTSTR)m_requester.m_strUserName);
  }
  // The requester chose the name: it is text, never markup.
  m_strHtml = FormatResourceString(IDS_APPROVE_WANTS, (LPCTSTR)EscapeHtmlText(strName));
  m_html.SetWindowText(m_strHtml);
  const CString strMessage = m_requester.m_strApprovalText.IsEmpty() ? LoadResourceString(IDS_APPROVE_DEFAULT)
                                                                      : m_requester.m_strApprovalText;
  SetDlgItemText(IDC_APPROVE_IN_MESSAGE, strMessage);
  return TRUE;
}

CString CApproveContactInDlg::GetHtmlText() const { return m_strHtml; }

BOOL CApproveContactInDlg::PreTranslateMessage(MSG* pMsg) {
  // Catches the message when it is posted, as it comes out of the queue; WindowProc catches it
  // when it is sent straight to the dialog. An id of 0 turns both checks off, since it would
  // otherwise match WM_NULL.
  if (m_nLoggedOffMessage && pMsg->message == m_nLoggedOffMessage) {
    EndDialog(kLoggedOff);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CApproveContactInDlg::WindowProc(UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (m_nLoggedOffMessage && nMessage == m_nLoggedOffMessage) {
    EndDialog(kLoggedOff);
    return 0;
  }
  return CDialog::WindowProc(nMessage, wParam, lParam);
}

void CApproveContactInDlg::OnViewProfile() {
  // The dialog stays open, so the question can still be answered after the profile was shown.
  if (m_fnShowProfile) m_fnShowProfile(m_requester);
}
