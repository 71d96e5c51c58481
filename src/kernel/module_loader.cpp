/*
 * Loads an add-on DLL, checks that it exports the four expected functions and an acceptable
 * version, and then starts, stops and frees it through those functions. Load has to succeed before
 * Start; the module handle shows whether the function pointers may be called, so handle and
 * pointers are set together and cleared together. Unload stops the module first and frees it only
 * once it reports that it no longer runs.
 */
#include "kernel/module_loader.h"

#include <string>

namespace {

// The colon is refused along with the slashes, so a drive-relative name such as "C:mod.dll" does
// not pass as bare.
bool IsBareFileName(const char* pszName) {
  return pszName[0] != '\0' && std::string(pszName).find_first_of("\\/:") == std::string::npos;
}

// Accepts "C:\mod.dll" and network paths that begin with two backslashes; "C:mod.dll" and
// "sub\mod.dll" are not full.
bool IsFullPath(const char* pszName) {
  const std::string strName = pszName;
  const bool bDrive = strName.size() > 2 && strName[1] == ':' && (strName[2] == '\\' || strName[2] == '/');
  return bDrive || strName.rfind("\\\\", 0) == 0;
}

// The program's folder with a trailing separator; empty when unknown.
std::string ProgramFolder() {
  char szPath[MAX_PATH];
  const DWORD nLength = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
  // A path too long for the buffer is cut and reported with the buffer's size, so that length
  // counts as unknown too.
  if (nLength == 0 || nLength >= MAX_PATH) return std::string();
  std::string strPath(szPath, nLength);
  const size_t nSlash = strPath.find_last_of("\\/");
  return nSlash == std::string::npos ? std::string() : strPath.substr(0, nSlash + 1);
}

// T must be the pointer type that matches the export's real signature, since nothing checks it; a
// missing export gives null.
template <class T>
T Export(HMODULE hModule, const char* pszName) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

}  // namespace

const char* ModuleErrorName(int32_t nError) {
  switch (nError) {
    case eModuleNoError:
      return "NoError";
    case eModuleNotLoadable:
      return "ModuleNotLoadable";
    case eModuleGetVersionNotFound:
      return "GetVersionFunctionNotFound";
    case eModuleGetVersionFailed:
      return "GetVersionFailed";
    case eModuleMajorVersionWrong:
      return "MajorVersionWrong";
    case eModuleMinorVersionWrong:
      return "MinorVersionWrong";
    case eModuleBuildVersionWrong:
      return "BuildVersionWrong";
    case eModuleStartNotFound:
      return "StartFunctionNotFound";
    case eModuleStopNotFound:
      return "StopFunctionNotFound";
    case eModuleStartFailed:
      return "StartFunctionFailed";
    case eModuleUnableToGetContacts:
      return "UnableToGetContacts";
    case eModuleUnableToNotifyEventSink:
      return "UnableToNotifyEventSink";
    case eModuleUnableToGetContactsFolder:
      return "UnableToGetContactsFolder";
    case eModuleUnableToOpenMessageStore:
      return "UnableToOpenMessageStore";
    case eModuleUnableToLogonToMapi:
      return "UnableToLogonToMapi";
    case eModuleUnableToInitializeMapi:
      return "UnableToInitializeMapi";
    default:
      return "Unknown";
  }
}

CModuleLoader::~CModuleLoader() {
  // A module left loaded is freed with the process; one that runs is not
  // freed under its own threads.
  Unload(nullptr, true, 0);
}

// The other methods test only m_hModule before they call through a pointer, so all five members go
// back to null together.
void CModuleLoader::Forget() {
  m_hModule = nullptr;
  m_pfnStart = nullptr;
  m_pfnStop = nullptr;
  m_pfnIsRunning = nullptr;
  m_pfnGetVersion = nullptr;
}

// With a module already loaded this succeeds at once, whatever name is given. A null name, or a
// relative one with a folder in it, leaves the path empty and fails as not loadable. nError is
// written on failure only.
bool CModuleLoader::Load(int32_t& nError, const char* pszFileName) {
  if (m_hModule) return true;
  std::string strPath;
  if (pszFileName && IsFullPath(pszFileName)) {
    strPath = pszFileName;
  } else if (pszFileName && IsBareFileName(pszFileName)) {
    const std::string strFolder = ProgramFolder();
    if (!strFolder.empty()) strPath = strFolder + pszFileName;
  }
  // This flag makes Windows look for the DLL's own dependencies in the DLL's folder, and it needs
  // a full path, which is why a bare name was joined to the program's folder.
  HMODULE hModule = strPath.empty() ? nullptr : LoadLibraryExA(strPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (hModule == nullptr) {
    nError = eModuleNotLoadable;
    return false;
  }
  int32_t nCheck = eModuleNoError;
  TGetVersion pfnGetVersion = Export<TGetVersion>(hModule, "_GetVersion");
  // Each part of the version must be at least 1 and the first that is not decides the error: 1.0.5
  // fails on the minor version, 2.1.1 passes.
  int32_t nMajor = 0, nMinor = 0, nBuild = 0;
  if (pfnGetVersion == nullptr)
    nCheck = eModuleGetVersionNotFound;
  else if (!pfnGetVersion(&nMajor, &nMinor, &nBuild))
    nCheck = eModuleGetVersionFailed;
  else if (nMajor < 1)
    nCheck = eModuleMajorVersionWrong;
  else if (nMinor < 1)
    nCheck = eModuleMinorVersionWrong;
  else if (nBuild < 1)
    nCheck = eModuleBuildVersionWrong;
  TStart pfnStart = nullptr;
  TStop pfnStop = nullptr;
  TIsRunning pfnIsRunning = nullptr;
  // Each lookup runs only while no check has failed, so nCheck keeps the first cause.
  if (nCheck == eModuleNoError && (pfnStart = Export<TStart>(hModule, "_Start")) == nullptr)
    nCheck = eModuleStartNotFound;
  if (nCheck == eModuleNoError && (pfnStop = Export<TStop>(hModule, "_Stop")) == nullptr)
    nCheck = eModuleStopNotFound;
  if (nCheck == eModuleNoError && (pfnIsRunning = Export<TIsRunning>(hModule, "_IsRunning")) == nullptr)
    nCheck = eModuleIsRunningNotFound;
  // No member has been set yet, so a refused module leaves the loader empty and Load can be tried
  // again.
  if (nCheck != eModuleNoError) {
    FreeLibrary(hModule);
    nError = nCheck;
    return false;
  }
  m_hModule = hModule;
  m_pfnGetVersion = pfnGetVersion;
  m_pfnStart = pfnStart;
  m_pfnStop = pfnStop;
  m_pfnIsRunning = pfnIsRunning;
  return true;
}

// A failed start leaves the module loaded, so Start can be repeated or Unload called.
bool CModuleLoader::Start(HWND hWnd, TModuleEventCallback pfnCallback, int32_t& nError) {
  if (m_hModule == nullptr) {
    nError = eModuleNotLoaded;
    return false;
  }
  if (!m_pfnStart(hWnd, pfnCallback)) {
    nError = eModuleStartFailed;
    return false;
  }
  return true;
}

void CModuleLoader::Stop() {
  if (m_hModule) m_pfnStop();
}

bool CModuleLoader::IsRunning() { return m_hModule != nullptr && m_pfnIsRunning(0) != FALSE; }

// Succeeds when nothing is loaded. Without bForce a running module is left untouched; with it the
// module is stopped and then asked again. nValue is passed on to the module's running check.
bool CModuleLoader::Unload(int32_t* pnError, bool bForce, int32_t nValue) {
  if (m_hModule == nullptr) return true;
  bool bRunning = m_pfnIsRunning(nValue) != FALSE;
  if (bRunning && !bForce) {
    if (pnError) *pnError = eModuleStillRunning;
    return false;
  }
  m_pfnStop();
  if (bRunning) bRunning = m_pfnIsRunning(nValue) != FALSE;
  // Force does not go past this point: freeing a DLL whose threads still run would take the code
  // away beneath them. The module stays loaded and Unload can be called again.
  if (bRunning) {
    if (pnError) *pnError = eModuleStillRunning;
    return false;
  }
  FreeLibrary(m_hModule);
  Forget();
  return true;
}
