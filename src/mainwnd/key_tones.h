// The dial pad's key tones, built into the program: for each of 0-9, * and
// # a buffer of 100 ms of the key's two DTMF frequencies (ITU-T Q.23) at
// 8000 Hz, 16-bit mono, rising from silence over the first 10 ms and falling
// back over the last 10 ms.
#pragma once

#include <cstdint>

#include "calls/call_services.h"

constexpr uint32_t kKeyToneSampleRate = 8000;
constexpr uint32_t kKeyToneSamples = 800;

// The key's tone; null for a character without one (A to D and the rest).
const TCallSound* KeyToneSound(char chKey);

// The key's row and column frequencies in Hz; false for a character
// without a tone.
bool KeyToneFrequencies(char chKey, uint32_t& nRowHz, uint32_t& nColumnHz);
