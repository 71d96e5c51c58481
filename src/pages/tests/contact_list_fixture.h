// A contact list model with a view that records what the model asked of
// it, and helpers that name rows by their display names.
#pragma once

#include <string>
#include <vector>

#include "pages/contact_list_model.h"

// Stands in for the window so that the model can be tested without one. Calls are counted or
// stored in order, and nothing is passed back to the model.
class CRecordingListView final : public IContactListView {
 public:
  void RepaintList() override { ++nRepaints; }
  void RepaintItem(const TContactListItem* pItem) override { repainted.push_back(pItem); }
  void UpdateScrollRange() override { ++nScrollUpdates; }
  void UpdateLayout() override { ++nLayouts; }
  void NotifyParent(const TContactListItem* pItem, bool bIsGroup, bool bWasOpen, bool bIsOpen, bool bWasSelected,
                    bool bIsSelected) override {
    // The open state is looked at before the selection, so one call gives one word: closed to open
    // reads "opened". Tests that compare notes therefore select only closed rows.
    std::string strChange = bWasOpen ? "closed" : bIsOpen ? "opened" : bWasSelected ? "deselected" : "selected";
    (void)bIsGroup;
    (void)bIsSelected;
    notes.push_back(strChange + " " + (pItem->pData ? pItem->pData->strDisplayName.Std() : std::string()));
  }
  void EndEdit() override { ++nEndEdits; }
  void EnsureVisible(const TContactListItem*) override {}
  void ClearSearchBox() override { ++nSearchBoxClears; }
  // Keeps the bare pointer for comparing. The row may be gone afterwards, so it must not be
  // followed.
  void ForgetItem(const TContactListItem* pItem) override { forgotten.push_back(pItem); }

  int nRepaints = 0;
  int nScrollUpdates = 0;
  int nLayouts = 0;
  int nEndEdits = 0;
  int nSearchBoxClears = 0;
  std::vector<const TContactListItem*> repainted;
  std::vector<const TContactListItem*> forgotten;
  std::vector<std::string> notes;
};

class ContactListFixture {
 protected:
  typedef CContactListModel::TItem TItem;

  ContactListFixture() : m_model(&m_view) { m_model.SetClientRect(TListRect(0, 0, 200, 300)); }

  // The display name falls back to the user name, and group -1 leaves the contact at the top
  // level.
  TItem* Contact(const char* pszUser, int32_t nType = 1, const char* pszDisplay = nullptr, int32_t nGroup = -1) {
    TItem* pItem = m_model.AddContactItem(pszUser, nType, pszDisplay ? pszDisplay : pszUser, "", "", "", "");
    if (nGroup != -1) m_model.SetItemGroup(pItem, nGroup);
    return pItem;
  }
  // The display names of the rows of a walk, "+" in front of open groups'
  // rows at depth, hidden rows left out.
  std::vector<std::string> Rows(bool bOnlyOpen = true) {
    std::vector<std::string> rows;
    m_model.ForEachItem(
        [&](const CContactListModel::TWalkState& state) {
          // Rows that are hidden have no height in the walk.
          if (state.rect.Height() > 0)
            rows.push_back(std::string(size_t(state.nDepth), '+') + state.pItem->pData->strDisplayName.Std());
          // False lets the walk go on to the next row.
          return false;
        },
        bOnlyOpen);
    return rows;
  }
  // Null becomes "(none)", so a failed lookup shows up as a readable mismatch and not a crash.
  static std::string Name(const TItem* pItem) { return pItem ? pItem->pData->strDisplayName.Std() : "(none)"; }

  // Must stay in front of m_model, whose constructor takes its address.
  CRecordingListView m_view;
  CContactListModel m_model;
};
