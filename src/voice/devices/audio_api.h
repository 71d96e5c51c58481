// The system entry points through which the voice engine reaches its audio
// devices: the multimedia wave and mixer calls, the Core Audio device
// enumerator and the Windows version. Every device class calls them through
// this table, which holds the real functions; a test replaces single entries
// to show what the machine cannot (a mixer of many levels, a vanished
// driver, a wave error, a position counter about to wrap) and puts the
// table back afterwards. Nothing may be replaced while a device is open.
// The table also names the clock the engine times its audio by, so a
// simulated sound card can give the engine its own sample clock; the
// engine's audio parts read it when they are made.
#pragma once

#include <windows.h>

#include <mmdeviceapi.h>
#include <mmsystem.h>

#include "base/ticksource.h"
#include "voice/wave_format.h"

struct TAudioApi {
  // wave-in
  decltype(&::waveInGetNumDevs) waveInGetNumDevs;
  decltype(&::waveInGetDevCapsA) waveInGetDevCapsA;
  decltype(&::waveInGetDevCapsW) waveInGetDevCapsW;
  decltype(&::waveInOpen) waveInOpen;
  decltype(&::waveInClose) waveInClose;
  decltype(&::waveInPrepareHeader) waveInPrepareHeader;
  decltype(&::waveInUnprepareHeader) waveInUnprepareHeader;
  decltype(&::waveInAddBuffer) waveInAddBuffer;
  decltype(&::waveInStart) waveInStart;
  decltype(&::waveInStop) waveInStop;
  decltype(&::waveInReset) waveInReset;
  decltype(&::waveInGetErrorTextA) waveInGetErrorTextA;
  // wave-out
  decltype(&::waveOutGetNumDevs) waveOutGetNumDevs;
  decltype(&::waveOutGetDevCapsA) waveOutGetDevCapsA;
  decltype(&::waveOutGetDevCapsW) waveOutGetDevCapsW;
  decltype(&::waveOutOpen) waveOutOpen;
  decltype(&::waveOutClose) waveOutClose;
  decltype(&::waveOutPrepareHeader) waveOutPrepareHeader;
  decltype(&::waveOutUnprepareHeader) waveOutUnprepareHeader;
  decltype(&::waveOutWrite) waveOutWrite;
  decltype(&::waveOutReset) waveOutReset;
  decltype(&::waveOutRestart) waveOutRestart;
  decltype(&::waveOutGetPosition) waveOutGetPosition;
  decltype(&::waveOutGetErrorTextA) waveOutGetErrorTextA;
  decltype(&::waveOutMessage) waveOutMessage;
  // mixers
  decltype(&::mixerGetNumDevs) mixerGetNumDevs;
  decltype(&::mixerGetDevCapsA) mixerGetDevCapsA;
  decltype(&::mixerOpen) mixerOpen;
  decltype(&::mixerClose) mixerClose;
  decltype(&::mixerGetLineInfoA) mixerGetLineInfoA;
  decltype(&::mixerGetLineControlsA) mixerGetLineControlsA;
  decltype(&::mixerGetControlDetailsA) mixerGetControlDetailsA;
  decltype(&::mixerSetControlDetails) mixerSetControlDetails;
  // Core Audio: a new endpoint enumerator (CoCreateInstance by default).
  HRESULT (*CreateDeviceEnumerator)(IMMDeviceEnumerator** ppEnumerator);
  // The major version GetVersionExA reports (0 when it fails).
  DWORD (*GetWindowsMajorVersion)();
  // The clock of the devices' timing, the position prediction, the
  // canceller and the jitter buffer (nullptr: the multimedia timer).
  ITickSource* pTicks;
};

// The process's table.
TAudioApi& AudioApi();
// A table of the real functions.
TAudioApi RealAudioApi();

// The engine's format records are the system's, byte for byte.
static_assert(sizeof(TWaveFormat) == sizeof(WAVEFORMATEX), "TWaveFormat is WAVEFORMATEX");
inline const WAVEFORMATEX* AsWaveFormatEx(const TWaveFormat& format) {
  return reinterpret_cast<const WAVEFORMATEX*>(&format);
}

// The system's text for a wave-in or wave-out result (1024 characters at most).
const char* WaveInErrorText(MMRESULT nResult, char (&szText)[1024]);
const char* WaveOutErrorText(MMRESULT nResult, char (&szText)[1024]);

// True when the engine plays and captures through Core Audio: Windows
// major version above 5.
inline bool UsesCoreAudio() { return AudioApi().GetWindowsMajorVersion() > 5; }
