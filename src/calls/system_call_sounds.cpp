/*
 * Turns WAVE resources into the calls' sounds and plays a call's sounds on a wave-out player.
 * Loading checks the format, cuts the data to whole frames and copies it into a CCallSound; the
 * kernel's loader wraps this and logs the reason for a failure. The player passes Open and Play to
 * the device and logs its error text when either fails.
 */
#include "calls/system_call_sounds.h"

#include <windows.h>

#include <vector>

#include "voice/devices/wave_sound.h"

std::unique_ptr<CCallSound> LoadCallSoundResource(uint32_t nResource, CString& strError) {
  CWaveSound wave;
  if (!wave.LoadFromResource(int(nResource))) {
    strError.Format("Sound %u: the program has no such WAVE resource", unsigned(nResource));
    return nullptr;
  }
  const TWaveFormat* pFormat = wave.GetFormat();
  // Besides the sample format, one or two channels and a nonzero rate are required. The null test
  // comes first because the others read through the pointer.
  if (!pFormat || pFormat->wFormatTag != WAVE_FORMAT_PCM || pFormat->wBitsPerSample != 16 ||
      (pFormat->nChannels != 1 && pFormat->nChannels != 2) || pFormat->nSamplesPerSec == 0) {
    strError.Format("Sound %u: the WAVE resource holds no 16-bit PCM samples", unsigned(nResource));
    return nullptr;
  }
  // Whole sample frames only.
  const uint32_t nFrameBytes = 2u * pFormat->nChannels;
  // A stereo frame has 4 bytes, so 1003 bytes of data are cut to 1000.
  const uint32_t nSize = wave.GetSize() - wave.GetSize() % nFrameBytes;
  // Data shorter than one frame also ends here, as it was cut to 0.
  if (nSize == 0) {
    strError.Format("Sound %u: the WAVE resource holds no samples", unsigned(nResource));
    return nullptr;
  }
  // The samples are copied because the wave object is destroyed on return.
  std::vector<uint8_t> data(wave.GetData(), wave.GetData() + nSize);
  return std::make_unique<CCallSound>(std::move(data), uint16_t(pFormat->nChannels), uint32_t(pFormat->nSamplesPerSec),
                                      uint16_t(16));
}

CCallKernelFactory::TSoundLoader CallSoundResourceLoader(ICallPlatform& platform) {
  // The loader holds the platform by reference, so the platform must live as long as the loader
  // can be called.
  return [&platform](uint32_t nResource) {
    CString strError;
    std::unique_ptr<CCallSound> pSound = LoadCallSoundResource(nResource, strError);
    if (!pSound) platform.LogLine(strError.GetString());
    return pSound;
  };
}

bool CSystemCallSoundPlayer::Open(int nDevice, const char* pszDeviceName, const TCallSound& format) {
  CString strError;
  if (m_player.Open(nDevice, pszDeviceName ? pszDeviceName : "", format.nChannels == 2, format.nSampleRate,
                    format.nBitsPerSample, nullptr, &strError))
    return true;
  CString strLine;
  // A null device name is replaced by an empty string here as well, since %s needs a real string.
  strLine.Format("Sound player: device %d (%s) not opened: %s", nDevice, pszDeviceName ? pszDeviceName : "",
                 strError.GetString());
  m_platform.LogLine(strLine.GetString());
  return false;
}

bool CSystemCallSoundPlayer::Play(const TCallSound& sound) {
  CString strError;
  if (m_player.Play(sound.pData, sound.nSize, 1, &strError)) return true;
  m_platform.LogLine((CString("Sound player: ") + strError).GetString());
  return false;
}
