// Diagnostics: what the options and the getting-started tests use of the
// running program.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

class CSyncObject;
class CZelAsyncSocket;

// The audio devices by name; empty for the system's default.
struct TAudioDeviceNames {
  CString strInput;
  CString strOutput;
  CString strRing;
  CString strSpeakerPhoneInput;
  CString strSpeakerPhoneOutput;
};

class IDiagnosticsPort {
 public:
  virtual ~IDiagnosticsPort() = default;

  // The kernel's lock and the socket engine, for the connection tests.
  virtual CSyncObject* KernelLock() = 0;
  virtual CZelAsyncSocket* SocketEngine() = 0;
  virtual TAudioDeviceNames GetAudioDevices() = 0;
  virtual void SetAudioDevices(const TAudioDeviceNames& names) = 0;
  // Starts the test of the connection to the operator's networks; and its
  // best result so far, -1 when there is none.
  virtual void StartWanTest() = 0;
  virtual int32_t GetBestWan() = 0;
  // A line of the application log.
  virtual void LogLine(const CString& strLine) = 0;
};
