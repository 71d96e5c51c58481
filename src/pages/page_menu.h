// The pages' context menus: a popup of the pages' menu resource, loaded
// afresh for each right click and translated, owned by the holder so that
// every way out destroys it.
#pragma once

#include <windows.h>

#include <vector>

class CPagePopupMenu {
 public:
  // The popup at the position (counted from 0); empty when the resource
  // cannot be loaded.
  explicit CPagePopupMenu(int nPosition);
  ~CPagePopupMenu();
  CPagePopupMenu(const CPagePopupMenu&) = delete;
  CPagePopupMenu& operator=(const CPagePopupMenu&) = delete;

  HMENU Get() const { return m_hPopup; }
  explicit operator bool() const { return m_hPopup != nullptr; }
  void Remove(UINT nCommand) { ::DeleteMenu(m_hPopup, nCommand, MF_BYCOMMAND); }
  bool Has(UINT nCommand) const { return ::GetMenuState(m_hPopup, nCommand, MF_BYCOMMAND) != UINT(-1); }
  void Check(UINT nCommand, bool bCheck) {
    ::CheckMenuItem(m_hPopup, nCommand, MF_BYCOMMAND | (bCheck ? MF_CHECKED : MF_UNCHECKED));
  }
  // Leaves the entries of the commands in the order given, 0 standing for
  // a separator, with the default entry (0 for none).
  void Rebuild(const std::vector<unsigned>& commands, unsigned nDefault);
  // Shows the menu at the screen point; its commands go to the window.
  void Track(HWND hOwner, POINT point);

 private:
  HMENU m_hMenu = nullptr;
  HMENU m_hPopup = nullptr;
};

// The resource id of the pages' popup menus (IDM_PAGES_POPUPS).
constexpr UINT kPagesMenu = 238;
