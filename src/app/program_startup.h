// The steps of a start around the hand-over and the single instance: the
// Windows version before anything is handed over; then the program folder
// as the current folder (and where language files are found), the
// display's colours, and the splash while the main window is made; the
// files a start tidies (startup_files.h).
#pragma once

#include "app/splash.h"

class CProgramStartup {
 public:
  CProgramStartup() = default;
  CProgramStartup(const CProgramStartup&) = delete;
  CProgramStartup& operator=(const CProgramStartup&) = delete;

  // False, after telling the user, when the start must end.
  static bool CheckWindows();
  // The program folder (without a private GDI+ copy), then the display;
  // false when the start must end. An oversized trace file is dropped.
  bool PrepareMachine();
  // Once the main window is up: a voice profile left in the drive's root
  // goes.
  static void TidyAfterStart();
  // Unless the nosplash switch is given: the splash with the version on it,
  // the skin's picture or the built-in one, for three seconds; the start
  // goes on a second later.
  void ShowSplash();

 private:
  CSplashController m_splash;
};
