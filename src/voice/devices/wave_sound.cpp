/*
 * Loads a sound from a module resource or a file, emptying the image first so that a failed load
 * leaves no earlier sound behind.
 */
#include "voice/devices/wave_sound.h"

#include <windows.h>

bool CWaveSound::LoadFromResource(int nId) {
  m_image = TWaveImage{};
  // A null name means the executable, so a WAVE resource inside a DLL is not found.
  HMODULE hModule = GetModuleHandleA(nullptr);
  HRSRC hResource = FindResourceA(hModule, MAKEINTRESOURCEA(nId), "WAVE");
  if (!hResource) return false;
  HGLOBAL hLoaded = LoadResource(hModule, hResource);
  const void* pImage = hLoaded ? LockResource(hLoaded) : nullptr;
  const DWORD dwSize = SizeofResource(hModule, hResource);
  // SizeofResource also returns 0 when it fails.
  if (!pImage || dwSize == 0) return false;
  if (!ReadWaveMemory(pImage, dwSize, m_image)) {
    const auto* pBytes = static_cast<const uint8_t*>(pImage);
    m_image.data.assign(pBytes, pBytes + dwSize);
  }
  return true;
}

bool CWaveSound::LoadFromFile(const char* pszPath) {
  m_image = TWaveImage{};
  return ReadWaveFile(pszPath, m_image);
}
