#include "voice/devices/pc_speaker_ringer.h"

#include "base/winthread.h"

CPcSpeakerRinger::CPcSpeakerRinger() { m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr); }

CPcSpeakerRinger::~CPcSpeakerRinger() {
  Stop();
  CloseHandle(m_hStopEvent);
}

void CPcSpeakerRinger::Start() {
  Stop();
  ResetEvent(m_hStopEvent);
  m_hThread = BeginThread(&CPcSpeakerRinger::ThreadProc, this, 0);
}

void CPcSpeakerRinger::Stop() {
  if (!m_hThread) return;
  SetEvent(m_hStopEvent);
  WaitAndCloseThread(m_hThread);
}

unsigned __stdcall CPcSpeakerRinger::ThreadProc(void* pArg) {
  static_cast<CPcSpeakerRinger*>(pArg)->Run();
  return 0;
}

void CPcSpeakerRinger::Run() {
  for (;;) {
    for (int nBeep = 0; nBeep < 8; ++nBeep) {
      Beep(nBeep % 2 == 0 ? 1000 : 970, 100);
      if (nBeep < 7 && WaitForSingleObject(m_hStopEvent, 0) == WAIT_OBJECT_0) return;
    }
    if (WaitForSingleObject(m_hStopEvent, 1000) == WAIT_OBJECT_0) return;
  }
}
