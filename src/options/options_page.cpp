#include "options/options_page.h"

#include <cstring>
#include <vector>

#include "afx/afxmodule.h"

namespace {

// A dialog template in memory starts with its style and extended style:
// in that order for the classic form, swapped behind a signature, a help id
// for the extended form (signature 0xFFFF in the second word).
struct TTemplateStyles {
  size_t nStyleOffset;
  size_t nExStyleOffset;
};

TTemplateStyles StylesOf(const std::vector<unsigned char>& templ) {
  const bool bExtended = templ.size() >= 4 && templ[2] == 0xFF && templ[3] == 0xFF;
  return bExtended ? TTemplateStyles{12, 8} : TTemplateStyles{0, 4};
}

DWORD ReadDword(const std::vector<unsigned char>& templ, size_t nOffset) {
  DWORD dw = 0;
  std::memcpy(&dw, templ.data() + nOffset, sizeof dw);
  return dw;
}

void WriteDword(std::vector<unsigned char>& templ, size_t nOffset, DWORD dw) {
  std::memcpy(templ.data() + nOffset, &dw, sizeof dw);
}

}  // namespace

BEGIN_MESSAGE_MAP(COptionsPage, CDialog)
  ON_WM_SETFOCUS()
  ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

COptionsPage::COptionsPage(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

BOOL COptionsPage::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  // The window manager decides parent or owner, and the size of the frame,
  // from the style the window is created with, so the template itself is
  // changed before creation rather than the window afterwards.
  HINSTANCE hInstance = AfxGetResourceHandle();
  HRSRC hResource = ::FindResourceA(hInstance, MAKEINTRESOURCEA(nIDTemplate), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  HGLOBAL hLoaded = hResource ? ::LoadResource(hInstance, hResource) : nullptr;
  const void* pResource = hLoaded ? ::LockResource(hLoaded) : nullptr;
  const DWORD nSize = hResource ? ::SizeofResource(hInstance, hResource) : 0;
  if (!pResource || nSize < 18) return FALSE;

  std::vector<unsigned char> templ(static_cast<const unsigned char*>(pResource),
                                   static_cast<const unsigned char*>(pResource) + nSize);
  const TTemplateStyles offsets = StylesOf(templ);
  if (templ.size() < offsets.nStyleOffset + 4) return FALSE;
  WriteDword(templ, offsets.nStyleOffset, (ReadDword(templ, offsets.nStyleOffset) & ~kRemovedStyles) | kAddedStyles);
  WriteDword(templ, offsets.nExStyleOffset, ReadDword(templ, offsets.nExStyleOffset) & ~DWORD(WS_EX_DLGMODALFRAME));

  m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
  return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(templ.data()), pParentWnd);
}

void COptionsPage::PreSubclassWindow() {
  CDialog::PreSubclassWindow();
  // No frame-change notification: the host moves and shows the page later.
  const LONG_PTR nStyle = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (nStyle & ~LONG_PTR(kRemovedStyles)) | LONG_PTR(kAddedStyles));
  const LONG_PTR nExStyle = ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, nExStyle & ~LONG_PTR(WS_EX_DLGMODALFRAME));
}

void COptionsPage::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }
