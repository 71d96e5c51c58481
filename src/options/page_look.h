// What an options page dresses its template with as it opens: its section
// titles drawn as gradient bars, its sub-headings in bold and its small
// pictures loaded into their image controls.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "afx/afxwnd.h"
#include "ui/gdiimagectrl.h"
#include "ui/gradienttitle.h"
#include "ui/staticadvanced.h"

// An image control of a page and the PNG resource it shows.
struct TPagePicture {
  int nControl;
  UINT nPicture;
};

class CPageLook {
 public:
  // The controls are built here, before the page's window, so that the
  // template's image controls find their window class.
  CPageLook(std::initializer_list<int> titles, std::initializer_list<int> boldHeadings,
            std::initializer_list<TPagePicture> pictures);
  ~CPageLook();

  // Attaches the controls of the open page; a control the template lacks
  // is left out.
  void Apply(CWnd& page);

  const std::vector<TPagePicture>& GetPictures() const { return m_pictures; }

 private:
  std::vector<int> m_titleIds;
  std::vector<int> m_headingIds;
  std::vector<TPagePicture> m_pictures;
  std::vector<std::unique_ptr<CGradientTitle>> m_titles;
  std::vector<std::unique_ptr<CStaticAdvanced>> m_headings;
  std::vector<std::unique_ptr<CGdiImageCtrl>> m_images;
};
