// The running program as the options' tests and the getting-started
// wizard's test pages see it: the kernel's lock, the program's socket
// engine, the sound devices and the application log. The socket engine is
// the window's own: it starts before the kernel and stops with it when the
// program ends. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "mainwnd/ports/diagnostics_port.h"

class CPhonaroDlg;

class CWindowDiagnostics final : public IDiagnosticsPort {
 public:
  explicit CWindowDiagnostics(CPhonaroDlg& window);
  ~CWindowDiagnostics() override;

  // Starts the socket engine; false with the engine's error kind and code.
  bool StartSocketEngine(int32_t& nKind, int32_t& nCode);
  void StopSocketEngine();

  CSyncObject* KernelLock() override;
  // None until the engine has started.
  CZelAsyncSocket* SocketEngine() override { return m_pSocket.get(); }
  TAudioDeviceNames GetAudioDevices() override;
  void SetAudioDevices(const TAudioDeviceNames& names) override;
  void StartWanTest() override;
  int32_t GetBestWan() override;
  void LogLine(const CString& strLine) override;

 private:
  CPhonaroDlg& m_window;
  std::unique_ptr<CZelAsyncSocket> m_pSocket;
};
