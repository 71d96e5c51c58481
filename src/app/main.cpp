// Entry point of phonaro.exe: the program (app/program.cpp) builds
// everything and runs until its main window is closed.
// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>
#include <windows.h>

#include "app/program.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nShowCmd) {
  CProgram program(hInstance);
  return program.Run(nShowCmd);
}
