// The contact list's pictures from the program's resources: the faces,
// cards and status badges of the row icons, the mobile mark, the message
// icon's envelope, and the image lists of the number-type icons and the
// group arrows. A picture the resources lack is not drawn. UI thread only.
#pragma once

#include <map>

#include "afx/afxcmn.h"
#include "pages/contact_rows.h"
#include "ui/gdiimage.h"

class CContactListPictures {
 public:
  // The number-type icons (a globe, fax, home, mobile, VoIP, office) and
  // the group arrows (right, right hot, down, down hot).
  enum EArrow { eArrowRight = 0, eArrowDown = 2 };

  void Load();

  // The face or card centred in the box, its badge over it.
  void DrawContactIcon(CDC& dc, const TContactIcon& icon, const CRect& rcBox);
  void DrawMobileMark(CDC& dc, int x, int y);
  // False when there is no envelope to draw.
  bool DrawEnvelope(CDC& dc, int x, int y);
  void DrawNumberType(CDC& dc, int nType, int x, int y);
  void DrawGroupArrow(CDC& dc, int nArrow, int x, int y);

 private:
  CGdiImage* Picture(uint32_t nId);

  std::map<uint32_t, CGdiImage> m_pictures;
  CImageList m_numberTypes;
  CImageList m_groupArrows;
};
