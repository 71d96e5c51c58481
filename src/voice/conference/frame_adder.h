// CFrameAdder: a frame of 16-bit samples that others are added into with
// saturation (the conference mix). Its buffer is allocated by Init and
// grown only by SetGrow; Free releases it.
#pragma once

#include <cstdint>

class CFrameAdder {
 public:
  CFrameAdder() = default;
  CFrameAdder(const CFrameAdder&) = delete;
  CFrameAdder& operator=(const CFrameAdder&) = delete;
  ~CFrameAdder() { Free(); }

  // A buffer of n samples; frame, current and capacity lengths all n.
  bool Init(int nSamples);
  // Copies a frame (frame length) into the buffer.
  void Set(const int16_t* pFrame);
  // Adds a frame (frame length) into the buffer, saturating.
  void Add(const int16_t* pFrame);
  // Grows the buffer to n samples when it is smaller (false, and nothing
  // changed, when that fails), sets the current length and copies n samples.
  bool SetGrow(const int16_t* pFrame, int nSamples);
  // Adds current-length samples, saturating.
  void AddCurrent(const int16_t* pFrame);
  void Free();

  int16_t* GetBuffer() const { return m_pBuffer; }
  int GetFrameLength() const { return m_nFrameLength; }
  int GetCurrentLength() const { return m_nCurrentLength; }

 private:
  int16_t* m_pBuffer = nullptr;
  int m_nFrameLength = 0;
  int m_nCurrentLength = 0;
  int m_nCapacity = 0;
};
