/*
 * Paints a dialog's background in two parts: a picture band on the left and a plain colour on the
 * rest.
 */
#include "options/wizard_band.h"

#include "skin/skin_document.h"
#include "ui/gdiimage.h"

namespace {
constexpr int kPictureInset = 5;
}  // namespace

void PaintWizardBand(CDC* pDC, const CRect& rcClient, const CRect& rcPageArea, UINT nPicture) {
  // With a client 500 wide and a page area from 150 to 490, the band ends at 140.
  CRect rcBand(0, 0, rcPageArea.left - (rcClient.right - rcPageArea.right), rcClient.bottom);
  CGdiImage band;
  if (CSkinDocument::GetInstance().LoadImage("GettingStarted.png", &band))
    band.DrawInRect(pDC, rcBand);
  else
    pDC->FillSolidRect(&rcBand, ::GetSysColor(COLOR_3DSHADOW));
  CGdiImage picture;
  if (picture.LoadFromResource(nPicture, "PNG")) picture.DrawAt(pDC, kPictureInset, kPictureInset);
  CRect rcRest(rcBand.right, 0, rcClient.right, rcClient.bottom);
  pDC->FillSolidRect(&rcRest, ::GetSysColor(COLOR_BTNFACE));
}
