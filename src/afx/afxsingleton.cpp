#include "afx/afxsingleton.h"

CCriticalSection& AfxSingletonLock() {
  static CCriticalSection* const s_pLock = new CCriticalSection;
  return *s_pLock;
}
