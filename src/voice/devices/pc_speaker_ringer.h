// CPcSpeakerRinger: rings on the PC speaker while a call is ringing: eight
// alternating beeps of 1000 and 970 Hz, 100 ms each, then a second of
// silence, until stopped (within one beep).
#pragma once

#include <windows.h>

class CPcSpeakerRinger {
 public:
  CPcSpeakerRinger();
  CPcSpeakerRinger(const CPcSpeakerRinger&) = delete;
  CPcSpeakerRinger& operator=(const CPcSpeakerRinger&) = delete;
  ~CPcSpeakerRinger();

  // Stops a running cycle and starts a new one.
  void Start();
  void Stop();
  bool IsRinging() const { return m_hThread != nullptr; }

 private:
  static unsigned __stdcall ThreadProc(void* pArg);
  void Run();

  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
};
