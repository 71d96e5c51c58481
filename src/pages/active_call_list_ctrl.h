// CActiveCallListCtrl: the list of the active calls page, one 64-pixel row
// per call, call group or click-to-call: a picture (greyed while the call
// is held, with the hold mark), the title, state and charge lines, a
// one-line HTML note with links, the time and the duration. The page keeps
// each row's texts up to date; the control knows only the id each row
// stands for. UI thread only.
#pragma once

#include <cstdint>

#include "pages/row_list_ctrl.h"
#include "ui/gdiimage.h"

class CActiveCallListCtrl : public CRowListCtrl {
 public:
  static constexpr int kRowHeight = 64;

  struct TCall : TRow {
    int32_t nCallId = -1;
    CString strTitle;
    CString strDuration;
    CString strTime;
    CString strState;
    CString strCharge;
    bool bOnHold = false;
    CString strNote;
    CGdiImage picture;
  };

  CActiveCallListCtrl();

  TCall* AddCall(int32_t nCallId);
  void RemoveCall(int32_t nCallId);
  TCall* FindCall(int32_t nCallId) const;
  int GetCount() const { return GetRowCount(); }
  TCall* GetRowAt(int nIndex) const { return static_cast<TCall*>(RowAt(nIndex)); }
  int32_t GetCallId(const TCall* pRow) const { return pRow ? pRow->nCallId : -1; }
  bool IsRowSelected(const TCall* pRow) const { return pRow && pRow->bSelected; }
  TCall* GetFirstSelected() const { return GetNextSelected(nullptr); }
  TCall* GetNextSelected(const TCall* pRow) const { return static_cast<TCall*>(NextSelectedRow(pRow)); }

  // Each stores the text only when it changed, and repaints only its box.
  void SetTitle(TCall* pRow, const CString& strText);
  void SetDuration(TCall* pRow, const CString& strText);
  void SetTime(TCall* pRow, const CString& strText);
  void SetState(TCall* pRow, const CString& strText);
  void SetCharge(TCall* pRow, const CString& strText);
  void SetNote(TCall* pRow, const CString& strText);
  void SetHold(TCall* pRow, bool bOnHold);
  void SetPicture(TCall* pRow, const CGdiImage& image);

 protected:
  void PaintRow(CDC& dc, TRow* pRow, const CRect& rcRow) override;

 private:
  // Stores the text and repaints the box when it changed.
  void SetText(TCall* pRow, CString TCall::*pField, const CString& strText, int nTop, int nBottom, bool bRightColumn);

  CGdiImage m_holdImage;
  CGdiImage m_defaultPicture;
};
