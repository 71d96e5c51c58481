// The stand-alone bandwidth test as the main window opens it (its menu
// command): the options folder implements it and the program hands it to
// the main window.
#pragma once

class IDiagnosticsPort;

class IBandwidthTestPort {
 public:
  virtual ~IBandwidthTestPort() = default;

  // Runs the test's host dialog modally over the window (an HWND), on the
  // program's socket engine and kernel lock.
  virtual void RunBandwidthTest(void* hParent, IDiagnosticsPort& diagnostics) = 0;
};
