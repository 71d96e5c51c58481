// The speaker buffers keep the last seconds of played audio in a ring that
// hands out any frame as one contiguous block, indexed by stream position
// (bytes since the speaker started), so that the echo canceller finds the
// exact samples played at any position the speaker reports.
//
// The ring has a main area [0, B) and a tail [B, R): a frame is written
// contiguously; the part of it at or beyond B is also written at a mirror
// position from offset 0 upwards, so the tail and the head hold the same
// bytes, and writing continues at the mirror once the tail is used up.
//
// CSpeakerBufBase stands in front of a device speaker: every played frame
// passes through it (with the conference mix added) to the device's write
// callback, and it keeps both the engine's frame and the frame as played.
// CSpeaker_buffer is the first-in first-out speaker of the conference
// output. CPlayoutRateTracker follows the rate at which that speaker is read.
#pragma once

#include <cstdint>

#include "base/msclock.h"
#include "tables/tableinstances.h"

class CZelBase;
class IConferenceMixing;

class CSpeakerBufBase {
 public:
  // (user, data, length, out bytes written, out underrun) -> false on failure.
  typedef bool (*TWriteCallback)(void* pUser, const uint8_t* pData, int nLength, int* pWritten, bool* pUnderrun);

  CSpeakerBufBase() = default;
  CSpeakerBufBase(const CSpeakerBufBase&) = delete;
  CSpeakerBufBase& operator=(const CSpeakerBufBase&) = delete;
  ~CSpeakerBufBase();

  bool Init(CZelBase* pLog, IConferenceMixing* pConferencer, void* pUser, TWriteCallback pWrite, int nSampleRate,
            int nBufferMs, int nFrameMs, int nReserveMs);
  void Stop();
  void Reset();
  void WriteFrame(const uint8_t* pData, int nLength);
  // F bytes of the plain (or mixed) ring for the frame that ended at the
  // position, or the silence frame.
  const int16_t* GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrun);
  const int16_t* GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrun);
  // Whether the stream up to the position was written (a reader may read
  // the frame that ends there); unlike the lookups, it leaves their
  // underrun notice alone.
  bool WasGivenUpTo(uint32_t nPosition) const;
  uint64_t GetTotalWritten() const { return m_nTotal; }
  int GetFrameBytes() const { return m_nFrameBytes; }
  int GetIndexCount() const { return m_index.GetCount(); }
  int GetIndexLimit() const { return m_nIndexLimit; }
  int GetRingBytes() const { return m_nRingBytes; }
  int GetBufferBytes() const { return m_nBufferBytes; }

 private:
  const int16_t* Lookup(uint32_t nPosition, bool* pBeyond, bool* pUnderrun, const uint8_t* pRing, bool bMixed);
  void StoreAt(uint8_t* pRing, const uint8_t* pData, int n);

  CZelBase* m_pLog = nullptr;
  IConferenceMixing* m_pConferencer = nullptr;
  bool m_bInitialized = false;
  int m_nRate = 0;
  int m_nFrameBytes = 0;
  int m_nBufferBytes = 0;
  int m_nRingBytes = 0;
  void* m_pUser = nullptr;
  TWriteCallback m_pWrite = nullptr;
  int m_nWrite = 0;
  int m_nMirror = 0;
  uint64_t m_nTotal = 0;
  uint64_t m_nTotalHigh = 0;
  int m_nIndexLimit = 0;
  uint8_t* m_pPlain = nullptr;
  uint8_t* m_pMixed = nullptr;
  uint8_t* m_pScratch = nullptr;
  int m_nScratch = 0;
  // Zeros for twice a frame: the speaker-buffer resampler reads up to
  // ceil(N x 1.025) + 1 samples from any frame it is handed.
  int16_t* m_pSilence = nullptr;
  bool m_bUnderrun = false;
  Zel::Tables::CUInt64PtrTable m_index;
};

class CSpeaker_buffer {
 public:
  typedef void (*TNotifyCallback)(void* pUser, int nLength);

  CSpeaker_buffer() = default;
  CSpeaker_buffer(const CSpeaker_buffer&) = delete;
  CSpeaker_buffer& operator=(const CSpeaker_buffer&) = delete;
  ~CSpeaker_buffer();

  bool Init(CZelBase* pLog, void* pUser, TNotifyCallback pNotify, int nSampleRate, int nBufferMs, int nFrameMs,
            int nReadMs, int nReserveMs);
  void Stop();
  void Reset();
  void WriteFrame(const uint8_t* pData, int nLength);
  // With bCopy the bytes go into *ppBuffer; without, *ppBuffer points into
  // the ring (or the scratch buffer).
  void ReadFrame(uint8_t** ppBuffer, int nLength, bool bCopy);
  const int16_t* GetLastSpeakerFrame(uint32_t nPosition);
  uint32_t GetWrittenBytes() const { return uint32_t(m_nTotal); }
  int GetFill() const { return m_nFill; }

 private:
  void Store(const uint8_t* pData, int n);

  CZelBase* m_pLog = nullptr;
  bool m_bInitialized = false;
  int m_nRate = 0;
  int m_nFrameBytes = 0;
  int m_nBufferBytes = 0;
  int m_nRingBytes = 0;
  int m_nReadBytes = 0;
  void* m_pUser = nullptr;
  TNotifyCallback m_pNotify = nullptr;
  int m_nWrite = 0;
  int m_nMirror = 0;
  int m_nRead = 0;
  int m_nFill = 0;
  uint64_t m_nTotal = 0;
  uint64_t m_nTotalHigh = 0;
  uint32_t m_nTotalRead = 0;
  int m_nIndexLimit = 0;
  uint8_t* m_pRing = nullptr;
  uint8_t* m_pScratch = nullptr;
  int m_nScratch = 0;
  int16_t* m_pSilence = nullptr;
  Zel::Tables::CUInt64PtrTable m_index;
};

class CPlayoutRateTracker {
 public:
  explicit CPlayoutRateTracker(ITickSource* pTicks = nullptr) : m_stopwatch(pTicks) {}
  void Init(CZelBase* pLog, int nSampleRate, int nWarmUp);
  void Stop() {
    m_bEnabled = false;
    m_nCount = 0;
  }
  void Update(uint64_t nPosition);
  double GetRate() const { return m_fRate; }

 private:
  bool m_bEnabled = false;
  double m_fRate = 0.0;  // bytes per microsecond
  double m_fNewWeight = 0.01;
  double m_fOldWeight = 0.99;
  int m_nCount = 0;
  int m_nWarmUp = 0;
  int m_nBytesPer20Ms = 0;
  uint64_t m_nLastElapsed = 0;
  uint64_t m_nDifference = 0;
  uint64_t m_nStart = 0;
  CZelBase* m_pLog = nullptr;
  CStopwatch m_stopwatch;
};
