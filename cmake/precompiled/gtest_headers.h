// The host test programs' precompiled header: GoogleTest.
#include <gtest/gtest.h>
