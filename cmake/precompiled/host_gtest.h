// The host test programs' precompiled header: GoogleTest and the standard
// library's commonest parts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
