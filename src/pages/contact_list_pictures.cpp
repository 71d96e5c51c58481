/*
 * Keeps the list's pictures in a map keyed by resource id and in two strips of 16-pixel images,
 * and draws them at the places it is given. Load must run before the draw methods, which look
 * pictures up but load nothing themselves. A draw call made earlier leaves the device context as
 * it was.
 */
#include "pages/contact_list_pictures.h"

namespace {

constexpr uint32_t kMobileMark = 936;
constexpr uint32_t kEnvelope = 1078;
constexpr UINT kNumberTypes = 856;
constexpr UINT kGroupArrows = 880;
constexpr COLORREF kTransparent = RGB(255, 0, 255);

}  // namespace

void CContactListPictures::Load() {
  using namespace ContactIcons;
  for (uint32_t nId : {uint32_t(kPhoneFace), uint32_t(kOnlineFace), uint32_t(kOfflineFace), uint32_t(kNumberFace),
                       uint32_t(kOnlineBadge), uint32_t(kAwayBadge), uint32_t(kNaBadge), uint32_t(kBusyBadge),
                       uint32_t(kOfflineBadge), uint32_t(kSipBadge), uint32_t(kApprovalBadge), uint32_t(kTestBadge),
                       uint32_t(kCard), uint32_t(kEmptyCard), kMobileMark, kEnvelope}) {
    // The lookup makes an empty entry for a new id, and a failed load leaves it in the map. That
    // is why Picture tests IsLoaded as well, and why a second Load tries just the missing ones
    // again.
    CGdiImage& picture = m_pictures[nId];
    if (!picture.IsLoaded()) picture.LoadFromResource(nId, "PNG");
  }
  if (!m_numberTypes.GetSafeHandle()) m_numberTypes.Create(kNumberTypes, 16, 6, kTransparent);
  if (!m_groupArrows.GetSafeHandle()) m_groupArrows.Create(kGroupArrows, 16, 6, kTransparent);
}

CGdiImage* CContactListPictures::Picture(uint32_t nId) {
  auto it = m_pictures.find(nId);
  return it != m_pictures.end() && it->second.IsLoaded() ? &it->second : nullptr;
}

void CContactListPictures::DrawContactIcon(CDC& dc, const TContactIcon& icon, const CRect& rcBox) {
  // The order matters: the badge has to be painted after the face.
  for (uint32_t nId : {icon.nFace, icon.nBadge}) {
    CGdiImage* pPicture = nId ? Picture(nId) : nullptr;
    if (!pPicture) continue;
    // The int casts keep the difference signed, so a 20-pixel picture in a 16-pixel box at left 10
    // starts at 8 and overhangs evenly.
    const int x = rcBox.left + (rcBox.Width() - int(pPicture->GetWidth())) / 2;
    const int y = rcBox.top + (rcBox.Height() - int(pPicture->GetHeight())) / 2;
    pPicture->DrawAt(&dc, x, y);
  }
}

void CContactListPictures::DrawMobileMark(CDC& dc, int x, int y) {
  if (CGdiImage* pPicture = Picture(kMobileMark)) pPicture->DrawAt(&dc, x, y);
}

bool CContactListPictures::DrawEnvelope(CDC& dc, int x, int y) {
  CGdiImage* pPicture = Picture(kEnvelope);
  if (pPicture) pPicture->DrawAt(&dc, x, y);
  return pPicture != nullptr;
}

void CContactListPictures::DrawNumberType(CDC& dc, int nType, int x, int y) {
  // A type of -1, which RowNumberType gives for an unknown number type, draws nothing.
  if (m_numberTypes.GetSafeHandle() && nType >= 0 && nType < m_numberTypes.GetImageCount())
    m_numberTypes.Draw(&dc, nType, CPoint(x, y), ILD_TRANSPARENT);
}

void CContactListPictures::DrawGroupArrow(CDC& dc, int nArrow, int x, int y) {
  if (m_groupArrows.GetSafeHandle() && nArrow >= 0 && nArrow < m_groupArrows.GetImageCount())
    m_groupArrows.Draw(&dc, nArrow, CPoint(x, y), ILD_TRANSPARENT);
}
