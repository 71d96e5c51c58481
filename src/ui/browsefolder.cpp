#include "ui/browsefolder.h"

#include "shell/resourcestrings.h"

CBrowseForFolder::CBrowseForFolder(HWND hWndOwner, LPCITEMIDLIST, int nTitleID) {
  Init(hWndOwner);
  SetTitle(nTitleID);
}

CBrowseForFolder::CBrowseForFolder(HWND hWndOwner, LPCITEMIDLIST, LPCTSTR pszTitle) {
  Init(hWndOwner);
  SetTitle(pszTitle);
}

void CBrowseForFolder::Init(HWND hWndOwner) {
  m_info.hwndOwner = hWndOwner;
  m_info.pszDisplayName = m_szPath;
  m_info.lpfn = &BrowseCallback;
  m_info.lParam = reinterpret_cast<LPARAM>(this);
  // The picker always starts at the computer's folder.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &m_pidlComputer))) m_info.pidlRoot = m_pidlComputer;
}

CBrowseForFolder::~CBrowseForFolder() {
  if (m_pidlComputer) CoTaskMemFree(m_pidlComputer);
}

void CBrowseForFolder::SetOwner(HWND hWndOwner) {
  if (!m_hWndPicker) m_info.hwndOwner = hWndOwner;
}

void CBrowseForFolder::SetRoot(LPCITEMIDLIST pidlRoot) {
  if (!m_hWndPicker) m_info.pidlRoot = pidlRoot;
}

void CBrowseForFolder::SetFlags(UINT nFlags) {
  if (!m_hWndPicker) m_info.ulFlags = nFlags;
}

void CBrowseForFolder::SetTitle(LPCTSTR pszTitle) {
  if (m_hWndPicker) return;
  m_strTitle = pszTitle;
  m_info.lpszTitle = m_strTitle;
}

void CBrowseForFolder::SetTitle(int nTitleID) {
  if (m_hWndPicker || nTitleID < 1) return;
  const CString strTitle = LoadResourceString(UINT(nTitleID));
  if (!strTitle.IsEmpty()) SetTitle(strTitle);
}

bool CBrowseForFolder::Browse() {
  bool bChosen = false;
  LPITEMIDLIST pidl = SHBrowseForFolderA(&m_info);
  if (pidl) {
    m_strChosenPath.Empty();
    if (SHGetPathFromIDListA(pidl, m_szPath)) {
      bChosen = true;
      m_strChosenPath = m_szPath;
    }
    IMalloc* pMalloc = nullptr;
    if (SUCCEEDED(SHGetMalloc(&pMalloc))) {
      pMalloc->Free(pidl);
      pMalloc->Release();
    }
  }
  m_hWndPicker = nullptr;
  return bChosen;
}

int CALLBACK CBrowseForFolder::BrowseCallback(HWND hWnd, UINT nMsg, LPARAM lParam, LPARAM lpData) {
  auto* pBrowse = reinterpret_cast<CBrowseForFolder*>(lpData);
  pBrowse->m_hWndPicker = hWnd;
  if (nMsg == BFFM_INITIALIZED) pBrowse->OnInitialized();
  if (nMsg == BFFM_SELCHANGED) pBrowse->OnSelChanged(reinterpret_cast<LPCITEMIDLIST>(lParam));
  return 0;
}

void CBrowseForFolder::SetSelection(LPCTSTR pszPath) {
  if (m_hWndPicker) ::SendMessageA(m_hWndPicker, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(pszPath));
}

void CBrowseForFolder::SetSelection(LPCITEMIDLIST pidl) {
  if (m_hWndPicker) ::SendMessageA(m_hWndPicker, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(pidl));
}

void CBrowseForFolder::SetStatusText(LPCTSTR pszText) {
  if (m_hWndPicker) ::SendMessageA(m_hWndPicker, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(pszText));
}

void CBrowseForFolderWrapper::OnInitialized() {
  SetSelection(LPCTSTR(m_strInitialFolder));
  SetStatusText(m_strInitialFolder);
}

void CBrowseForFolderWrapper::OnSelChanged(LPCITEMIDLIST pidl) {
  char szPath[MAX_PATH] = "";
  if (!SHGetPathFromIDListA(pidl, szPath)) szPath[0] = '\0';
  SetStatusText(szPath);
}
