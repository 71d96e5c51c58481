// What nearly every source of the Windows builds includes: the Windows
// headers (winsock2.h before windows.h), the class layer's strings and
// locks, and the standard library's commonest parts. Compiled once and
// reused by every target that links the class layer.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
