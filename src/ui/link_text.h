// Draws a link control's text as its static control would (alignment, word
// wrap and prefix from its style, colours and background through
// WM_CTLCOLORSTATIC), with an underline
// that ends where the text ends. The underlined face of a font can draw its
// line to the sum of the glyphs' advances, which runs past the last glyph
// by several pixels in a long text; a single line gets a line of its own
// instead, and text wrapped over several lines keeps the font's underline.
#pragma once

#include "afx/afxgdi.h"
#include "afx/afxwnd.h"

void PaintLinkText(CWnd& wnd, CDC& dc, CFont& plain, CFont& underlined);
