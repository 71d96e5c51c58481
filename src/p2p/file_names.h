// The name of a file a peer offers, made fit to reach the disk: its base
// name only, without characters the file system reads as path parts or
// devices, never empty.
#pragma once

#include "afx/afxstr.h"

CString SanitizedBaseName(const CString& strOffered);
