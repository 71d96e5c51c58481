/*
 * Runs the steps of a start, most of them handed to helpers, and puts up the splash. Only the
 * Windows check and the colour check can end a start; the other steps return no verdict.
 */
#include <winsock2.h>

#include "app/program_startup.h"

#include "app/startup_checks.h"
#include "app/startup_files.h"
#include "app/system_facts.h"
#include "appres.h"
#include "base/fileversion.h"
#include "shell/commandline.h"
#include "shell/switches.h"
#include "shell/translationset.h"
#include "skin/skin_document.h"

#include <versionhelpers.h>

namespace {

constexpr int kSplashDisplayMs = 3000;
constexpr DWORD kSplashPauseMs = 1000;

}  // namespace

bool CProgramStartup::CheckWindows() { return CheckWindowsVersion(); }

// An empty program folder skips the folder steps but does not stop the start. When the colour
// check fails, the trace file is left alone.
bool CProgramStartup::PrepareMachine() {
  const CString folder = GetProgramFolder();
  if (!folder.IsEmpty()) {
    SetCurrentDirectoryA(folder);
    CTranslationSet::SetProgramFolder(folder);
    // From Windows XP on the system's GDI+ is used, never a private copy.
    if (IsWindowsXPOrGreater()) RemovePrivateGdiplus(folder);
  }
  if (!CheckDisplayColours()) return false;
  DropOversizedTraceFile();
  return true;
}

void CProgramStartup::TidyAfterStart() { RemoveStrayVoiceProfile(); }

void CProgramStartup::ShowSplash() {
  if (HasCommandLineSwitch("nosplash")) return;
  CFileVersionST* pVersion = CFileVersionST::GetInstance();
  // The text is added before either picture is shown, so both carry the version.
  m_splash.AddText(10, 10, pVersion->GetSpecialBuild() + " " + pVersion->GetProductVersionText());
  HBITMAP hBitmap = nullptr;
  // A bitmap of the skin belongs to the splash from here on.
  if (CSkinDocument::GetInstance().LoadImage("Splash.bmp", nullptr, &hBitmap) && hBitmap)
    m_splash.ShowFromBitmap(hBitmap, kSplashDisplayMs, false);
  else
    m_splash.ShowFromResource(IDB_SPLASH, kSplashDisplayMs, false);
  m_splash.Reveal();
  // Blocks the calling thread for one second of the splash's three.
  Sleep(kSplashPauseMs);
}
