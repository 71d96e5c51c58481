// CModuleLoader: loads a companion module (a DLL of another vendor's kind,
// such as "mapiitf.dll" for the mail program's contacts), checks its
// version, starts it with a window and an event callback, asks whether it
// runs, stops it and unloads it.
//
// A module exports "_GetVersion", "_Start", "_Stop" and "_IsRunning". It is
// loaded from the program's folder by full path, never through the
// library search path. It is stopped before it is freed, and never freed
// while it says it runs (its threads would run on in freed code). Used on
// the user-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

// What a module reports through the event callback, passed by value.
struct TModuleEvent {
  HWND hWnd;             // the window given to _Start
  int32_t nEvent;
  const char* pszText;
  const char* const* ppszTexts;
  const int32_t* pnValues;
  int32_t nCount;        // entries in both arrays
  int32_t nValue;
};
typedef void(__cdecl* TModuleEventCallback)(TModuleEvent event);

enum EModuleError : int32_t {
  eModuleNoError = 0,
  eModuleNotLoadable = 1,
  eModuleNotLoaded = 2,
  eModuleGetVersionNotFound = 3,
  eModuleIsRunningNotFound = 4,
  eModuleGetVersionFailed = 5,
  eModuleMajorVersionWrong = 6,
  eModuleMinorVersionWrong = 7,
  eModuleBuildVersionWrong = 8,
  eModuleStartNotFound = 9,
  eModuleStopNotFound = 10,
  eModuleStartFailed = 11,
  eModuleStillRunning = 12,
  // Reported by the module itself.
  eModuleUnableToGetContacts = 100,
  eModuleUnableToNotifyEventSink = 101,
  eModuleUnableToGetContactsFolder = 102,
  eModuleUnableToOpenMessageStore = 103,
  eModuleUnableToLogonToMapi = 104,
  eModuleUnableToInitializeMapi = 105,
};

const char* ModuleErrorName(int32_t nError);

class CModuleLoader {
 public:
  CModuleLoader() = default;
  ~CModuleLoader();
  CModuleLoader(const CModuleLoader&) = delete;
  CModuleLoader& operator=(const CModuleLoader&) = delete;

  // Loads and checks the module: a bare file name is taken from the
  // program's folder, a full path as it is; any other name is refused (1).
  // True at once when a module is loaded already.
  bool Load(int32_t& nError, const char* pszFileName);
  bool Start(HWND hWnd, TModuleEventCallback pfnCallback, int32_t& nError);
  void Stop();
  bool IsRunning();
  // True at once when nothing is loaded. A running module is refused (12)
  // unless forced; forced, it is stopped first, and it is still refused
  // when it says it runs on. The value goes to _IsRunning.
  bool Unload(int32_t* pnError, bool bForce, int32_t nValue);
  bool IsLoaded() const { return m_hModule != nullptr; }

 private:
  typedef BOOL(__cdecl* TGetVersion)(int32_t* pnMajor, int32_t* pnMinor, int32_t* pnBuild);
  typedef BOOL(__cdecl* TStart)(HWND hWnd, TModuleEventCallback pfnCallback);
  typedef void(__cdecl* TStop)();
  typedef BOOL(__cdecl* TIsRunning)(int32_t nValue);

  void Forget();

  HMODULE m_hModule = nullptr;
  TStart m_pfnStart = nullptr;
  TStop m_pfnStop = nullptr;
  TIsRunning m_pfnIsRunning = nullptr;
  TGetVersion m_pfnGetVersion = nullptr;
};
