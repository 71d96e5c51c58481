// The calls' sounds on the system: the kernel's sound set read from the
// program's WAVE resources, and a call's sound slot played on a wave-out
// player of its own.
#pragma once

// winsock2.h goes before anything that brings windows.h.
#include <winsock2.h>

#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "calls/call_kernel_host.h"
#include "calls/call_services.h"
#include "voice/devices/sound_player.h"

// The sound of the program's WAVE resource with the id. Null, with the
// reason in the text, when the resource is missing or does not hold 16-bit
// PCM samples: calls and the engine take the format as it stands, so a
// resource without one (which the resource reader keeps as raw bytes) is
// not handed on.
std::unique_ptr<CCallSound> LoadCallSoundResource(uint32_t nResource, CString& strError);

// The kernel's loader of its sound set: every sound that cannot be loaded
// leaves a line in the platform's log and stays out of the set.
CCallKernelFactory::TSoundLoader CallSoundResourceLoader(ICallPlatform& platform);

// One sound slot of a call: a wave-out player that plays a sound once.
// Failures of the device go to the platform's log.
class CSystemCallSoundPlayer final : public ICallSoundPlayer {
 public:
  explicit CSystemCallSoundPlayer(ICallPlatform& platform) : m_platform(platform) {}

  bool Open(int nDevice, const char* pszDeviceName, const TCallSound& format) override;
  bool Play(const TCallSound& sound) override;
  void Stop() override { m_player.Stop(); }

 private:
  ICallPlatform& m_platform;
  CSoundPlayer m_player;
};
