/*
 * Fills the table of system calls with the real functions and keeps the one copy the process
 * shares. AudioApi builds that copy from RealAudioApi on first use and hands it out by reference,
 * so a replaced entry takes effect at the next call made through the table. The error text helpers
 * go through the same table.
 */
#include "voice/devices/audio_api.h"

namespace {

HRESULT CreateRealDeviceEnumerator(IMMDeviceEnumerator** ppEnumerator) {
  // The calling thread must have COM initialised. On success the caller owns a reference and has
  // to release it.
  return CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                          reinterpret_cast<void**>(ppEnumerator));
}

DWORD RealWindowsMajorVersion() {
  OSVERSIONINFOA info = {};
  // GetVersionExA reads the size to learn which structure it was given and fails without it; the 0
  // then returned makes UsesCoreAudio false.
  info.dwOSVersionInfoSize = sizeof(info);
  return GetVersionExA(&info) ? info.dwMajorVersion : 0;
}

}  // namespace

TAudioApi RealAudioApi() {
  // The table starts uninitialised, so an entry added to TAudioApi must be assigned here too or it
  // holds garbage.
  TAudioApi api;
  api.waveInGetNumDevs = &::waveInGetNumDevs;
  api.waveInGetDevCapsA = &::waveInGetDevCapsA;
  api.waveInGetDevCapsW = &::waveInGetDevCapsW;
  api.waveInOpen = &::waveInOpen;
  api.waveInClose = &::waveInClose;
  api.waveInPrepareHeader = &::waveInPrepareHeader;
  api.waveInUnprepareHeader = &::waveInUnprepareHeader;
  api.waveInAddBuffer = &::waveInAddBuffer;
  api.waveInStart = &::waveInStart;
  api.waveInStop = &::waveInStop;
  api.waveInReset = &::waveInReset;
  api.waveInGetErrorTextA = &::waveInGetErrorTextA;
  api.waveOutGetNumDevs = &::waveOutGetNumDevs;
  api.waveOutGetDevCapsA = &::waveOutGetDevCapsA;
  api.waveOutGetDevCapsW = &::waveOutGetDevCapsW;
  api.waveOutOpen = &::waveOutOpen;
  api.waveOutClose = &::waveOutClose;
  api.waveOutPrepareHeader = &::waveOutPrepareHeader;
  api.waveOutUnprepareHeader = &::waveOutUnprepareHeader;
  api.waveOutWrite = &::waveOutWrite;
  api.waveOutReset = &::waveOutReset;
  api.waveOutRestart = &::waveOutRestart;
  api.waveOutGetPosition = &::waveOutGetPosition;
  api.waveOutGetErrorTextA = &::waveOutGetErrorTextA;
  api.waveOutMessage = &::waveOutMessage;
  api.mixerGetNumDevs = &::mixerGetNumDevs;
  api.mixerGetDevCapsA = &::mixerGetDevCapsA;
  api.mixerOpen = &::mixerOpen;
  api.mixerClose = &::mixerClose;
  api.mixerGetLineInfoA = &::mixerGetLineInfoA;
  api.mixerGetLineControlsA = &::mixerGetLineControlsA;
  api.mixerGetControlDetailsA = &::mixerGetControlDetailsA;
  api.mixerSetControlDetails = &::mixerSetControlDetails;
  api.CreateDeviceEnumerator = &CreateRealDeviceEnumerator;
  api.GetWindowsMajorVersion = &RealWindowsMajorVersion;
  api.pTicks = nullptr;
  return api;
}

TAudioApi& AudioApi() {
  static TAudioApi s_api = RealAudioApi();
  return s_api;
}

const char* WaveInErrorText(MMRESULT nResult, char (&szText)[1024]) {
  // Emptied first, so a failed lookup gives an empty text rather than stale characters. The
  // pointer returned is the caller's own buffer.
  szText[0] = 0;
  AudioApi().waveInGetErrorTextA(nResult, szText, sizeof(szText));
  return szText;
}

const char* WaveOutErrorText(MMRESULT nResult, char (&szText)[1024]) {
  szText[0] = 0;
  AudioApi().waveOutGetErrorTextA(nResult, szText, sizeof(szText));
  return szText;
}
