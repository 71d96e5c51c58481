// How user names and handles travel on the desktop API's wire: a fixed set
// of Windows-1252 letters is written as byte pairs (most of them their
// UTF-8 forms, a few not, for the clients that already read them so), and
// spaces as "&". The replacements run one after the other over the whole
// text, in the order of their tables.
#pragma once

#include "afx/afxstr.h"

// Windows-1252 letters to their wire bytes, then spaces to "&".
void EncodeName(CString& strText);
// The wire bytes back to Windows-1252 letters, then "&" to spaces.
void DecodeName(CString& strText);
// DecodeName without the "&" step.
void DecodeNameBytes(CString& strText);
