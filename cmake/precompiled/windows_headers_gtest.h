// The test programs' precompiled header: the Windows headers and GoogleTest.
#include "windows_headers.h"

#include <gtest/gtest.h>
