/*
 * Pairs lists of control ids with wrapper objects made in the constructor, and binds them to a
 * page's child windows in Apply. Ids and wrappers stand in parallel vectors, so index i means the
 * same control in both.
 */
#include "options/page_look.h"

CPageLook::CPageLook(std::initializer_list<int> titles, std::initializer_list<int> boldHeadings,
                     std::initializer_list<TPagePicture> pictures)
    : m_titleIds(titles), m_headingIds(boldHeadings), m_pictures(pictures) {
  for (size_t i = 0; i < m_titleIds.size(); ++i) m_titles.push_back(std::make_unique<CGradientTitle>());
  for (size_t i = 0; i < m_headingIds.size(); ++i) m_headings.push_back(std::make_unique<CStaticAdvanced>());
  for (size_t i = 0; i < m_pictures.size(); ++i) m_images.push_back(std::make_unique<CGdiImageCtrl>());
}

CPageLook::~CPageLook() = default;

void CPageLook::Apply(CWnd& page) {
  for (size_t i = 0; i < m_titleIds.size(); ++i)
    if (::GetDlgItem(page.m_hWnd, m_titleIds[i])) m_titles[i]->SubclassDlgItem(m_titleIds[i], &page);
  // Bold is set only once the subclassing has succeeded, since before that the wrapper has no
  // window to act on; the pictures below follow the same order.
  for (size_t i = 0; i < m_headingIds.size(); ++i)
    if (::GetDlgItem(page.m_hWnd, m_headingIds[i]) && m_headings[i]->SubclassDlgItem(m_headingIds[i], &page))
      m_headings[i]->SetFontBold(TRUE);
  for (size_t i = 0; i < m_pictures.size(); ++i)
    if (::GetDlgItem(page.m_hWnd, m_pictures[i].nControl) &&
        m_images[i]->SubclassDlgItem(m_pictures[i].nControl, &page))
      m_images[i]->LoadFromResource(m_pictures[i].nPicture, "PNG");
}
