// The import wizard's three pages, laid over the wizard's upper part one at
// a time: the info page (a picture and an explanation while another program
// is asked for access), the list page (the contacts found, with check boxes
// the wizard's choice lists follow) and the message page (the invitation
// text the wizard sends).
#pragma once

#include "afx/afxcmn.h"
#include "afx/afxctrls.h"
#include "options/options_page.h"
#include "ui/gdiimagectrl.h"
#include "ui/separator.h"
#include "ui/staticadvanced.h"
#include "ui/xhtmlstatic.h"

class CImportContactsDlg;

class CImportContactsInfoDlg : public COptionsPage {
 public:
  explicit CImportContactsInfoDlg(CImportContactsDlg& wizard);
  void SetupForMode();
  // Hides the progress bar and the wait label and sets the bar to 0.
  void HideProgress();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  CImportContactsDlg& m_wizard;
  CGdiImageCtrl m_picture;
  CProgressCtrl m_progress;
};

class CImportContactsListDlg : public COptionsPage {
 public:
  static constexpr int kIcons = 9;

  explicit CImportContactsListDlg(CImportContactsDlg& wizard);
  ~CImportContactsListDlg() override;

  void SetupForMode();
  // By text without case; with the flag then by the number the text starts
  // with, ties by the items' data.
  void SortList(bool bByNumber);
  // Inserts an item at the top.
  int InsertItem(const CString& strText, int nImage, bool bChecked, DWORD_PTR dwData = 0);
  // The item whose text is exactly this; -1 when none.
  int FindItem(const CString& strText) const;
  void SetHeader(const CString& strText);
  void EnableSelectButtons(bool bEnable);
  void ShowSearchProgress(bool bShow, int nRange);
  void StepProgress();

  CListCtrl& List() { return m_list; }
  bool m_bSearching = false;
  bool m_bPaused = false;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnItemChanged(NMHDR* pNotify, LRESULT* pResult);
  void OnListClick(NMHDR* pNotify, LRESULT* pResult);
  void OnSelectAll();
  void OnDeselectAll();
  void OnPauseResume();
  void OnAddMobileContact();
  DECLARE_MESSAGE_MAP()

 private:
  void SetAllChecks(bool bChecked);
  void SetLegendIcon(int nControl, int nImage);
  void ShowControl(int nControl, bool bShow);
  void ClearControl(int nControl);
  void SetControlText(int nControl, const CString& strText);

  CImportContactsDlg& m_wizard;
  CImageList m_images;
  CListCtrl m_list;
  CXHTMLStatic m_header;
  CProgressCtrl m_progress;
  CSeparator m_separator;
  HICON m_ahIcons[kIcons] = {};
};

class CImportContactsMessageDlg : public COptionsPage {
 public:
  explicit CImportContactsMessageDlg(CImportContactsDlg& wizard);
  void SetupForMode();
  static char FoldCharacter(char ch);

  int m_nSend = 1;
  CString m_strMessage;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void FillMailInvitation();
  CImportContactsDlg& m_wizard;
  CEdit m_editor;
  CStaticAdvanced m_title;
  CStaticAdvanced m_explanation;
};
