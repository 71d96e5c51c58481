// The test programs' precompiled header: the libraries' one and GoogleTest.
#include "windows_afx.h"

#include <gtest/gtest.h>
