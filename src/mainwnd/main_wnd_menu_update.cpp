// The command-update pass over a menu about to open: each item's update
// handler decides its state; an entry that opens a submenu is updated as
// its submenu's first item, and is disabled when nothing handles that.
#include "mainwnd/main_wnd.h"

void CPhonaroDlg::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
  if (bSysMenu || !pPopupMenu) {
    Default();
    return;
  }
  CCmdUI state;
  state.m_pMenu = pPopupMenu;
  state.m_nIndexMax = UINT(pPopupMenu->GetMenuItemCount());
  for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
    state.m_nID = pPopupMenu->GetMenuItemID(int(state.m_nIndex));
    if (state.m_nID == 0) continue;  // a separator
    BOOL bDisableIfNoHandler = FALSE;
    if (state.m_nID == UINT(-1)) {
      // A submenu entry: its first item speaks for it, unless that is a
      // separator or a submenu itself.
      HMENU hSubMenu = ::GetSubMenu(pPopupMenu->GetSafeHmenu(), int(state.m_nIndex));
      if (!hSubMenu) continue;
      state.m_nID = ::GetMenuItemID(hSubMenu, 0);
      if (state.m_nID == 0 || state.m_nID == UINT(-1)) continue;
      bDisableIfNoHandler = TRUE;
    }
    state.DoUpdate(this, bDisableIfNoHandler);
    // A handler that removed items: step back over what went and past the
    // items that still carry this id.
    const UINT nCount = UINT(pPopupMenu->GetMenuItemCount());
    if (nCount < state.m_nIndexMax) {
      state.m_nIndex -= state.m_nIndexMax - nCount;
      while (state.m_nIndex < nCount && pPopupMenu->GetMenuItemID(int(state.m_nIndex)) == state.m_nID) ++state.m_nIndex;
    }
    state.m_nIndexMax = nCount;
  }
  Default();
}
