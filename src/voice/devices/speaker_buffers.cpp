#include "voice/devices/speaker_buffers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "voice/conference_mixing.h"

namespace {

// A 32-bit position completed to the 64-bit stream position: the high half
// of the total, or the one before when that puts it beyond the total.
uint64_t CompletePosition(uint32_t nPosition, uint64_t nTotal, uint64_t nHigh) {
  uint64_t P = nHigh | (nPosition & ~1u);
  if (P > nTotal && P >= (uint64_t(1) << 32)) P -= uint64_t(1) << 32;
  return P;
}

// Writes n bytes at *pWrite with the mirrored tail, as both buffers do.
void WriteMirrored(uint8_t* pRing, const uint8_t* pData, int n, int nMain, int nTailLimit, int& nWrite,
                   int& nMirror) {
  memcpy(pRing + nWrite, pData, size_t(n));
  if (nWrite + n >= nMain) {
    const int nFrom = nWrite > nMain ? nWrite : nMain;
    const int nCount = nWrite + n - nFrom;
    memcpy(pRing + nMirror, pData + (nFrom - nWrite), size_t(nCount));
    nMirror += nCount;
  }
  nWrite += n;
  if (nWrite > nMain + nTailLimit) {
    nWrite = nMirror;
    nMirror = 0;
  }
}

// Drops the oldest positions while the index holds more than its limit.
void TrimIndex(Zel::Tables::CUInt64PtrTable& index, int nLimit) {
  while (index.GetCount() > nLimit) {
    uint64_t nKey = 0;
    void* pValue = nullptr;
    if (!index.GetLowest(nKey, pValue)) break;
    index.Delete(nKey);
  }
}

// Where the frame that ended at a 32-bit position starts in a ring: the
// stored frame at or after it, counted back to the position.
struct TFrameLocation {
  bool bStored;    // the index holds a frame from the position on
  bool bInside;    // a whole frame from there lies inside the ring
  int64_t nRing;   // its ring offset (in the mirrored head when beyond B)
  uint64_t nStream;
  uint64_t nKey;
};

TFrameLocation LocateFrame(Zel::Tables::CUInt64PtrTable& index, uint32_t nPosition, uint64_t nTotal, uint64_t nHigh,
                           int nFrameBytes, int nRingBytes, int nBufferBytes) {
  TFrameLocation where{false, false, 0, CompletePosition(nPosition, nTotal, nHigh), 0};
  if (where.nStream > uint64_t(nFrameBytes)) where.nStream -= uint64_t(nFrameBytes);
  where.nKey = where.nStream;
  void* pValue = nullptr;
  if (!index.FindFromKey(where.nKey, pValue)) return where;
  where.bStored = true;
  where.nRing = int64_t(where.nStream) + int64_t(intptr_t(pValue)) - int64_t(where.nKey);
  where.bInside = where.nRing + nFrameBytes <= nRingBytes;
  if (where.nRing > nBufferBytes) where.nRing -= nBufferBytes;
  return where;
}

}  // namespace

CSpeakerBufBase::~CSpeakerBufBase() {
  Stop();
  ippsFree(m_pScratch);
}

bool CSpeakerBufBase::Init(CZelBase* pLog, IConferenceMixing* pConferencer, void* pUser, TWriteCallback pWrite,
                           int nSampleRate, int nBufferMs, int nFrameMs, int nReserveMs) {
  Stop();
  m_pLog = pLog;
  m_pConferencer = pConferencer;
  m_pUser = pUser;
  m_pWrite = pWrite;
  m_nRate = nSampleRate;
  const int nPerMs = nSampleRate / 500;
  m_nFrameBytes = nFrameMs * nPerMs;
  m_nBufferBytes = nBufferMs * nPerMs;
  m_nRingBytes = nPerMs * (nBufferMs + nReserveMs + nFrameMs);
  m_nWrite = m_nMirror = 0;
  m_nTotal = m_nTotalHigh = 0;
  m_bUnderrun = false;
  m_nIndexLimit = nFrameMs > 0 ? nBufferMs / nFrameMs + 3 : 3;
  m_index.RemoveAll();
  if (m_nFrameBytes <= 0 || m_nRingBytes <= 0) return false;
  if (!(m_pPlain = ippsMalloc_8u(m_nRingBytes))) {
    if (m_pLog) m_pLog->Log("CSpeakerBufBase::Init - Could not claim memory for speakerbuffer");
    return false;
  }
  if (!(m_pMixed = ippsMalloc_8u(m_nRingBytes))) {
    if (m_pLog) m_pLog->Log("CSpeakerBufBase::Init - Could not claim memory for speakerbuffer mixed");
    Stop();
    return false;
  }
  if (!(m_pSilence = ippsMalloc_16s(m_nFrameBytes + 4))) {
    if (m_pLog) m_pLog->Log("CSpeakerBufBase::Init - Could not claim memory for speakerbuffer");
    Stop();
    return false;
  }
  ippsZero_8u(m_pPlain, m_nRingBytes);
  ippsZero_8u(m_pMixed, m_nRingBytes);
  ippsZero_16s(m_pSilence, m_nFrameBytes + 4);
  m_bInitialized = true;
  return true;
}

void CSpeakerBufBase::Stop() {
  m_bInitialized = false;
  ippsFree(m_pPlain);
  ippsFree(m_pMixed);
  ippsFree(m_pSilence);
  m_pPlain = m_pMixed = nullptr;
  m_pSilence = nullptr;
  m_index.RemoveAll();
}

void CSpeakerBufBase::Reset() {
  m_index.RemoveAll();
  m_nWrite = m_nMirror = 0;
  m_nTotal = m_nTotalHigh = 0;
  m_bUnderrun = false;
}

void CSpeakerBufBase::WriteFrame(const uint8_t* pData, int nLength) {
  if (!m_pUser || !m_bInitialized || nLength <= 0) return;
  const uint64_t S0 = m_nTotal;
  uint8_t* pPlayed = const_cast<uint8_t*>(pData);
  if (m_nScratch < nLength) {
    uint8_t* p = ippsMalloc_8u(nLength);
    if (p) {
      ippsFree(m_pScratch);
      m_pScratch = p;
      m_nScratch = nLength;
    }
  }
  if (m_nScratch >= nLength) {
    memcpy(m_pScratch, pData, size_t(nLength));
    pPlayed = m_pScratch;
  }
  if (m_pConferencer && pPlayed != pData)
    m_pConferencer->MixSpeaker(reinterpret_cast<int16_t*>(pPlayed), nLength, S0);
  int nWritten = 0;
  bool bUnderrun = false;
  if (m_pWrite) m_pWrite(m_pUser, pPlayed, nLength, &nWritten, &bUnderrun);
  if (bUnderrun) m_bUnderrun = true;
  if (nWritten < nLength) {
    if (m_pLog) m_pLog->Log("CSpeakerBufBase::WriteFrame - Data lost due to speakerbuffer full or device not running");
    if (nWritten <= 0) return;
  } else if (nWritten > nLength) {
    if (m_pLog) m_pLog->Log("CSpeakerBufBase::WriteFrame - Speaker was underrun for %d octets", nWritten - nLength);
  }
  TrimIndex(m_index, m_nIndexLimit);
  int k = nWritten < nLength ? nWritten : nLength;  // never more than the frame holds
  if (k > m_nRingBytes - m_nWrite) k = m_nRingBytes - m_nWrite;
  if (k <= 0) return;
  m_nTotal += uint64_t(k);
  m_nTotalHigh = m_nTotal & ~uint64_t(0xFFFFFFFF);
  const int nStart = m_nWrite;
  int nMirror = m_nMirror;
  int nWrite = m_nWrite;
  WriteMirrored(m_pPlain, pData, k, m_nBufferBytes, m_nFrameBytes, nWrite, nMirror);
  WriteMirrored(m_pMixed, pPlayed, k, m_nBufferBytes, m_nFrameBytes, m_nWrite, m_nMirror);
  m_index.Insert(S0, reinterpret_cast<void*>(intptr_t(nStart)));
}

const int16_t* CSpeakerBufBase::Lookup(uint32_t nPosition, bool* pBeyond, bool* pUnderrun, const uint8_t* pRing,
                                       bool bMixed) {
  if (!m_bInitialized) return m_pSilence;
  const TFrameLocation where =
      LocateFrame(m_index, nPosition, m_nTotal, m_nTotalHigh, m_nFrameBytes, m_nRingBytes, m_nBufferBytes);
  if (pBeyond) *pBeyond = where.nStream >= m_nTotal && m_nTotal != 0;
  if (pUnderrun) *pUnderrun = m_bUnderrun;
  m_bUnderrun = false;
  if (!where.bStored) return m_pSilence;
  if (!where.bInside) {
    if (m_pLog) {
      if (bMixed)
        m_pLog->Log("CSpeaker_buffer::GetLastSpeakerFrameMix - requested a playposition outside of the buffer "
                    "[%u,iPos=%d,dS=%llu dI=%llu]",
                    nPosition, int(where.nRing), (unsigned long long)where.nStream, (unsigned long long)where.nKey);
      else
        m_pLog->Log("CSpeakerBufBase::GetLastSpeakerFrame - requested a playposition outside of the buffer [%u]",
                    nPosition);
    }
    return m_pSilence;
  }
  return where.nRing > 0 ? reinterpret_cast<const int16_t*>(pRing + where.nRing) : m_pSilence;
}

const int16_t* CSpeakerBufBase::GetLastSpeakerFrame(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
  return Lookup(nPosition, pBeyond, pUnderrun, m_pPlain, false);
}

const int16_t* CSpeakerBufBase::GetLastSpeakerFrameMix(uint32_t nPosition, bool* pBeyond, bool* pUnderrun) {
  return Lookup(nPosition, pBeyond, pUnderrun, m_pMixed, true);
}

bool CSpeakerBufBase::WasGivenUpTo(uint32_t nPosition) const {
  return m_bInitialized && CompletePosition(nPosition, m_nTotal, m_nTotalHigh) <= m_nTotal;
}

CSpeaker_buffer::~CSpeaker_buffer() {
  Stop();
  ippsFree(m_pScratch);
}

bool CSpeaker_buffer::Init(CZelBase* pLog, void* pUser, TNotifyCallback pNotify, int nSampleRate, int nBufferMs,
                           int nFrameMs, int nReadMs, int nReserveMs) {
  Stop();
  m_pLog = pLog;
  m_pUser = pUser;
  m_pNotify = pNotify;
  m_nRate = nSampleRate;
  const int nPerMs = nSampleRate / 500;
  m_nFrameBytes = nFrameMs * nPerMs;
  m_nBufferBytes = nBufferMs * nPerMs;
  m_nRingBytes = nPerMs * (nBufferMs + nReserveMs + nReadMs);
  m_nReadBytes = nReadMs * nPerMs;
  Reset();
  m_nIndexLimit = nFrameMs > 0 ? nBufferMs / nFrameMs + 3 : 3;
  if (m_nFrameBytes <= 0 || m_nRingBytes <= 0) return false;
  m_pRing = ippsMalloc_8u(m_nRingBytes);
  m_pSilence = ippsMalloc_16s(m_nFrameBytes + 4);
  if (!m_pRing || !m_pSilence) {
    if (m_pLog) m_pLog->Log("CSpeaker_buffer::Init - Could not claim memory for speakerbuffer");
    Stop();
    return false;
  }
  ippsZero_8u(m_pRing, m_nRingBytes);
  ippsZero_16s(m_pSilence, m_nFrameBytes + 4);
  m_bInitialized = true;
  return true;
}

void CSpeaker_buffer::Stop() {
  m_bInitialized = false;
  ippsFree(m_pRing);
  ippsFree(m_pSilence);
  m_pRing = nullptr;
  m_pSilence = nullptr;
  m_index.RemoveAll();
  m_nFill = 0;
}

void CSpeaker_buffer::Reset() {
  m_index.RemoveAll();
  m_nWrite = m_nMirror = m_nRead = m_nFill = 0;
  m_nTotal = m_nTotalHigh = 0;
  m_nTotalRead = 0;
}

void CSpeaker_buffer::Store(const uint8_t* pData, int n) {
  int k = n < m_nRingBytes - m_nWrite ? n : m_nRingBytes - m_nWrite;
  if (k <= 0) return;
  const uint64_t S0 = m_nTotal;
  m_nTotal += uint64_t(k);
  m_nTotalHigh = m_nTotal & ~uint64_t(0xFFFFFFFF);
  m_nFill += k;
  const int nStart = m_nWrite;
  const int nTail = m_nFrameBytes > m_nReadBytes ? m_nFrameBytes : m_nReadBytes;
  WriteMirrored(m_pRing, pData, k, m_nBufferBytes, nTail, m_nWrite, m_nMirror);
  m_index.Insert(S0, reinterpret_cast<void*>(intptr_t(nStart)));
}

void CSpeaker_buffer::WriteFrame(const uint8_t* pData, int nLength) {
  TrimIndex(m_index, m_nIndexLimit);
  if (!m_bInitialized || nLength <= 0) return;
  if (m_nFill + nLength > m_nBufferBytes) {
    if (m_pLog) m_pLog->Log("CSpeaker_buffer::WriteFrame - Data lost due to speakerbuffer full");
    return;
  }
  Store(pData, nLength);
  if (m_pUser && m_pNotify) m_pNotify(m_pUser, nLength);
}

void CSpeaker_buffer::ReadFrame(uint8_t** ppBuffer, int nLength, bool bCopy) {
  if (!m_bInitialized || nLength <= 0 || nLength > m_nBufferBytes) return;
  int nUnderrun = 0;
  if (m_nFill < nLength) {
    nUnderrun = nLength - m_nFill;
    uint8_t aZeros[256] = {};
    for (int n = nUnderrun; n > 0;) {
      const int nPart = n < int(sizeof(aZeros)) ? n : int(sizeof(aZeros));
      Store(aZeros, nPart);
      n -= nPart;
    }
  }
  m_nFill -= nLength;
  if (bCopy) memcpy(*ppBuffer, m_pRing + m_nRead, size_t(nLength));
  else *ppBuffer = m_pRing + m_nRead;
  if (m_nRead + nLength > m_nBufferBytes) {
    if (m_nScratch < nLength) {
      uint8_t* p = ippsMalloc_8u(nLength);
      if (!p) {
        if (m_pLog) m_pLog->Log("Speaker_buffer out of memory!");
        return;
      }
      ippsFree(m_pScratch);
      m_pScratch = p;
      m_nScratch = nLength;
    }
    const int nFirst = m_nBufferBytes - m_nRead;
    memcpy(m_pScratch, m_pRing + m_nRead, size_t(nFirst));
    memcpy(m_pScratch + nFirst, m_pRing, size_t(nLength - nFirst));
    if (!bCopy) *ppBuffer = m_pScratch;
    m_nRead = nLength - nFirst;
  } else {
    m_nRead += nLength;
  }
  m_nTotalRead += uint32_t(nLength);
  if (nUnderrun && m_pLog) m_pLog->Log("Speaker_buffer::ReadFrame - Underrun %d octets", nUnderrun);
}

const int16_t* CSpeaker_buffer::GetLastSpeakerFrame(uint32_t nPosition) {
  if (!m_bInitialized) return m_pSilence;
  const TFrameLocation where =
      LocateFrame(m_index, nPosition, m_nTotal, m_nTotalHigh, m_nFrameBytes, m_nRingBytes, m_nBufferBytes);
  if (!where.bStored) return m_pSilence;
  if (!where.bInside) {
    if (m_pLog)
      m_pLog->Log("CSpeaker_buffer::GetLastSpeakerFrame - requested a playposition outside of the buffer [%u]",
                  nPosition);
    return m_pSilence;
  }
  return where.nRing > 0 ? reinterpret_cast<const int16_t*>(m_pRing + where.nRing) : m_pSilence;
}

void CPlayoutRateTracker::Init(CZelBase* pLog, int nSampleRate, int nWarmUp) {
  m_pLog = pLog;
  m_bEnabled = true;
  m_nCount = 0;
  m_nBytesPer20Ms = nSampleRate / 25;
  m_nWarmUp = nWarmUp;
  m_fRate = double(m_nBytesPer20Ms) / 20000.0;
  m_fNewWeight = 0.01;
  m_fOldWeight = 0.99;
  m_nLastElapsed = m_nDifference = m_nStart = 0;
}

void CPlayoutRateTracker::Update(uint64_t nPosition) {
  if (!m_bEnabled) return;
  if (m_nCount < m_nWarmUp) {
    ++m_nCount;
    return;
  }
  if (m_nCount == m_nWarmUp) {
    m_stopwatch.Restart();
    m_nStart = nPosition;
    ++m_nCount;
    return;
  }
  ++m_nCount;
  const uint64_t nElapsed = m_stopwatch.GetElapsedUs();
  m_nLastElapsed = nElapsed;
  m_nDifference = nPosition - m_nStart;
  if (nElapsed == 0) {
    m_fRate = 0.0;
    return;
  }
  const double C = double(m_nDifference) / double(nElapsed);
  const double fError = std::fabs((m_fRate - C) * double(nElapsed));
  if (fError > 3.0 * m_nBytesPer20Ms) {
    m_fRate = C;
    if (m_pLog) m_pLog->Log("Detected a jump in estimation (%d samples)", int(fError));
  } else {
    m_fRate = m_fOldWeight * m_fRate + m_fNewWeight * C;
  }
}
