// CWaveDump: a wave file that one thread writes frame by frame while
// another switches it on and off. Switching and writing take one lock, so a
// frame is never written into a writer that is being closed.
#pragma once

#include <cstdint>
#include <string>

#include "os/os.h"
#include "voice/devices/wave_file_writer.h"

class CWaveDump {
 public:
  // Opens the file (on) or closes it (off); nothing when the state does not
  // change. The name is remembered, so Rearm can open it again.
  bool Switch(bool bOn, const char* pszFileName, const TWaveFormat& format);
  // Closes and, when it was on, opens again with its name in a new format.
  void Rearm(const TWaveFormat& format);
  bool IsOn() const { return m_bOn; }
  void Write(const void* pBytes, int nByteCount);
  void WriteStereo(const int16_t* pLeft, const int16_t* pRight, int nByteCount);
  std::string GetFileName() const { return m_name; }

 private:
  Zel::Os::CLock m_lock;
  bool m_bOn = false;
  std::string m_name;
  CWaveFileWriter m_writer;
};
