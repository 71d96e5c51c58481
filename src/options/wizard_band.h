// The band the wizards and the bandwidth test's host draw left of their
// pages: the skin's getting-started picture stretched over it, the
// dialog's own picture at its corner, and the button face beside it.
#pragma once

#include <windows.h>

#include "afx/afxgdi.h"

// The band reaches the page area's left edge less the area's right margin.
void PaintWizardBand(CDC* pDC, const CRect& rcClient, const CRect& rcPageArea, UINT nPicture);
