// CWaveSound: a sound in memory (samples and their format), loaded from a
// WAVE resource of the program or from a wave file. Callers play it by
// opening a player with its stereo flag, rate and bits and playing its data.
#pragma once

#include <cstdint>

#include "voice/devices/wave_files.h"

// The program's WAVE resources (all 16-bit PCM).
enum ESoundResource {
  eSoundRingBack = 180,          // 8000 Hz, 5.50 s, looped; also inserted into the call
  eSoundCallEvent181 = 181,      // 11025 Hz, 0.30 s
  eSoundBusy = 182,              // 22050 Hz, 2.84 s
  eSoundEndOfCall = 183,         // 22050 Hz, 1.57 s
  eSoundCallEvent184 = 184,      // 11025 Hz, 0.10 s
  eSoundRing = 185,              // 44100 Hz, 3.22 s, looped on the ring device
  eSoundWaitingTick = 718,       // 11025 Hz, 4.10 s
  eSoundShortTone = 832,         // 11025 Hz, 1.27 s, with completion notice
  eSoundResume = 834,            // 11025 Hz, 0.11 s
  eSoundHold = 835,              // 11025 Hz, 0.11 s
  eSoundCallWaiting = 836,       // 44100 Hz, 0.35 s
  eSoundVoicemailGreeting = 873,  // 44100 Hz, 6.46 s
  eSoundCreditWarning = 874,     // 8000 Hz, 0.72 s
  eSoundCallEvent875 = 875,      // 8000 Hz, 0.50 s
  eSoundChatMessage = 945,       // 44100 Hz stereo, 0.55 s, played with PlaySound
  eSoundSpeakerTest = 1035,      // 8000 Hz, 8.34 s
};

class CWaveSound {
 public:
  CWaveSound() = default;
  CWaveSound(const CWaveSound&) = delete;
  CWaveSound& operator=(const CWaveSound&) = delete;

  // The resource of type "WAVE" with the id in the program's module; an
  // image that is not a wave file is kept whole as raw data. False when
  // the resource is missing or cannot be loaded.
  bool LoadFromResource(int nId);
  bool LoadFromFile(const char* pszPath);

  const uint8_t* GetData() const { return m_image.data.empty() ? nullptr : m_image.data.data(); }
  uint32_t GetSize() const { return uint32_t(m_image.data.size()); }
  const TWaveFormat* GetFormat() const { return m_image.Format(); }
  bool IsStereo() const { return GetFormat() && GetFormat()->nChannels == 2; }
  uint32_t GetSampleRate() const { return GetFormat() ? GetFormat()->nSamplesPerSec : 0; }
  uint32_t GetBitsPerSample() const { return GetFormat() ? GetFormat()->wBitsPerSample : 0; }

 private:
  TWaveImage m_image;
};
