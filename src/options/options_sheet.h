// COptionsSheetV2: the modal options dialog: the page names on the left,
// the current page on the right, OK and Cancel below. It reads and writes
// no setting of its own but the last page shown: the opener fills the
// pages' members before it opens and takes them back after OK.
#pragma once

#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxdlg.h"
#include "options/options_pages.h"
#include "ui/gdiimage.h"
#include "ui/infownd.h"
#include "ui/optionslistctrl.h"

class COptionsSheetV2 : public CDialog {
 public:
  explicit COptionsSheetV2(CWnd* pParent = nullptr);
  ~COptionsSheetV2() override;

  // The pages, in the order they are built.
  COptionsPageAdvanced m_pageAdvanced;
  COptionsPageSoundDevices m_pageSoundDevices;
  COptionsPagePrivacy m_pagePrivacy;
  COptionsPageNotfications m_pageNotifications;
  COptionsPageHotKeys m_pageHotKeys;
  COptionsPageGeneral m_pageGeneral;
  COptionsPageConnection m_pageConnection;
  COptionsPageCallSettings m_pageCallSettings;
  COptionsPageCallerId m_pageCallerId;
  COptionsPageVoicemail m_pageVoicemail;

  // The row shown first; -1 takes the one stored in Settings\LastOptionPage.
  int m_nStartPage = -1;
  // The caller-ID row exists only when the operator allows a custom caller ID.
  bool m_bAllowCustomCallerId = false;

  void SelectPage(int nRow);
  int GetRowCount() const { return int(m_rows.size()); }
  int GetSelectedRow() const;
  const CInfoWnd& GetInfoWnd() const { return m_infoWnd; }

  enum { kRowAdvanced = 6, kRowCallSettings = 7 };
  // The rows' icons are this square; a row is as high as its icon with
  // the list's inset above and below it.
  static constexpr int kIconSize = 24;
  static constexpr int kRowHeight = kIconSize + 4;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnDestroy();
  void OnPageListChanged(NMHDR* pNotify, LRESULT* pResult);
  void OnSelectStoredRow();
  LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 private:
  struct TRow {
    UINT nName;
    UINT nIcon;
    UINT nTemplate;
    COptionsPage* pPage;
  };
  void LoadPageIcons();

  // One icon per row, then an empty one where the list's pictures end.
  CGdiImage m_aPageIcons[10];
  std::vector<TRow> m_rows;
  COptionsListCtrl m_pageList;
  CImageList m_iconList;
  CInfoWnd m_infoWnd;
};
