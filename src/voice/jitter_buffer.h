// CJitterBuffer: turns the irregular arrival of received frames into
// continuous playout.
//
// The receive path puts each decoded frame with its sequence number
// (Put, owner's thread). A runner carries the frames through a packet queue
// to a thread of its own, which takes the frame lock and hands every frame
// (OnItem) and every expired wait (OnTimeout) to the sequencer here. The
// sequencer keeps the last five frames, estimates the delay jitter, and
// plays frame s - 1 when frame s is handled, through the concealment:
// stretched or shrunk to keep the speaker at its target fill, or replaced
// by stretched, repeated or silent audio when frames are missing. Each
// handling answers how long the next wait may last, aiming at the moment
// the speaker would fall to the minimum buffer.
//
// The runner is the platform's thread shell (CreateJitterBufferRunner); a
// test drives the sequencer itself with a runner of its own and a tick
// source for every clock the buffer reads.
#pragma once

#include <cstdint>

#include "base/msclock.h"
#include "voice/concealment.h"
#include "voice/dsp/dc_filter.h"
#include "voice/jitter_packet.h"
#include "voice/voice_statistics.h"

class CJitterBuffer;
class CSyncObject;
class CZelBase;

// What the jitter buffer needs of the thread that runs its sequencer.
class IJitterBufferRunner {
 public:
  virtual ~IJitterBufferRunner() = default;
  // Opens the queue and starts the thread (true when it already runs).
  virtual bool Start(CJitterBuffer& buffer) = 0;
  // Closes the queue, signals the stop event and waits for the thread.
  virtual void StopThread() = 0;
  virtual bool IsRunning() const = 0;
  virtual int Put(const TPacketItem& item) = 0;
  virtual uint32_t GetQueuedCount() = 0;
};

// The thread shell of this platform; null where there is none (the host
// build, whose tests drive the sequencer).
IJitterBufferRunner* CreateJitterBufferRunner();

struct TJitterStatistics {
  int32_t nDelayEstimateMs;  // minus one frame
  int32_t nFilteredDelayMs;  // minus one frame
  uint32_t nLate;
  uint32_t nStretch;
  uint32_t nShrink;
  uint32_t nPlayoutDecisions;
  uint32_t nReceived;
  uint64_t nBytesReceived;
  uint32_t nLost;
  uint32_t nReceiveRate;
  uint32_t nSilenceGaps;
  int32_t nLinkQuality;
};

class CJitterBuffer {
 public:
  static constexpr uint32_t kNoTimeout = 0xFFFFFFFF;
  static constexpr int kQueueSlots = 200;

  // The tick source drives every clock of the buffer (the multimedia timer
  // when null); the runner is the platform's unless one is given.
  explicit CJitterBuffer(ITickSource* pTicks = nullptr, IJitterBufferRunner* pRunner = nullptr);
  CJitterBuffer(const CJitterBuffer&) = delete;
  CJitterBuffer& operator=(const CJitterBuffer&) = delete;
  ~CJitterBuffer();

  bool Init(CZelBase* pLog, CSyncObject* pFrameLock, CJitterBufferPlayout* pPlayout, int nTraceColumn,
            int nSampleRate, int nBitsPerSample, int nFrameBytes, int nMinimumBufferBase, int nOverheadBase);
  bool Start();
  void StopThread();
  void Stop();
  void ResetPlayout();
  void ResetStatistics();
  void SetMinimumBuffer(int nMs) { m_nMinimumBufferMs = nMs < 26 ? 25 : nMs; }
  int GetMinimumBuffer() const { return m_nMinimumBufferMs; }
  void Put(const int16_t* pSamples, int nBytes, uint16_t nSequence, int nPayloadLength);
  void GetStatistics(TJitterStatistics& stats);
  // One conference stream's record: these statistics and the bytes its
  // speaker holds, in milliseconds.
  void GetStreamStatistics(int nSpeakerBufferedBytes, TConferenceStreamStatistics& statistics);
  void DumpPlayout(bool bOn, const char* pszFileName) { m_concealment.SetDump(bOn, pszFileName); }
  int BytesToMs(int nBytes) const { return m_nShift ? nBytes >> m_nShift : 0; }
  int MsToBytes(int nMs) const { return m_nShift ? nMs << m_nShift : 0; }

  // The sequencer, run by the runner's thread. BeginTurn gives the wait for
  // the next item; OnTimeout and OnItem run with the frame lock held.
  uint32_t BeginTurn();
  void OnTimeout();
  void OnItem(TPacketItem& item);
  CSyncObject* GetFrameLock() const { return m_pFrameLock; }
  CZelBase* GetLog() const { return m_pLog; }

  int GetMode() const { return m_nMode; }
  CConcealment& GetConcealment() { return m_concealment; }

 private:
  enum { eLost = 0, eValid = 1 };
  uint32_t HandlePacket(uint16_t nSequence, bool bValid);
  uint32_t TimeoutFor(uint32_t nSpeakerBytes) const;
  int Threshold(int nFactorIndex) const { return m_anThresholds[2 * nFactorIndex + m_nMode]; }
  void ClampWanted(int& nWant) const;
  void DecideStretch(int nWant, bool bFarAbove, int& nFrom, int& nTo);
  // Far above the target, where no shrink can keep up, whole frames are let
  // go: true when frame P is not to be played.
  bool LetGo(const TPacketItem& P, int nSpeakerBytes, int nTargetHigh);
  void Play(const int16_t* pSamples, int n);
  uint32_t PlayWithoutHistory(uint32_t nSpeakerBytes);
  // The bottom of the speaker's target range (bytes) for a filtered delay:
  // the minimum buffer, or the delay less a frame when that is more.
  int TargetLow(uint32_t nFilteredMs) const;
  // A time-out long after the last frame: the speaker filled with silence
  // to a frame above its target range; the next time-out.
  uint32_t PlaySilenceForGap();
  // Silence frames played until the speaker holds nFill bytes; the bytes
  // it then holds.
  uint32_t FillWithSilence(uint32_t nSpeakerBytes, uint32_t nFill);
  int FrameMsOf(int nSamples) const;
  uint64_t NowSeconds() { return m_clock.GetMilliseconds() / 1000; }

  ITickSource* m_pTicks;
  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  CJitterBufferPlayout* m_pPlayout = nullptr;
  int m_nTraceColumn = 0;
  int m_nMinimumBufferMs = 75;
  int m_nOverhead = 34;
  bool m_bFirstArrival = true;
  CStopwatch m_arrival;
  CMsClock m_clock;
  CDcFilter m_dcFilter;
  bool m_bFrameSizeKnown = false;
  IJitterBufferRunner* m_pRunner;
  bool m_bOwnRunner = false;
  uint32_t m_nLate = 0, m_nShrink = 0, m_nStretch = 0, m_nDecisions = 0, m_nSilenceGaps = 0, m_nReceived = 0;
  uint64_t m_nBytesReceived = 0;
  uint32_t m_nLost = 0;
  uint64_t m_nFirstPacketSeconds = 0;
  CLinkQuality m_linkQuality;
  bool m_bSmoothStart = true;
  bool m_bSilencePlayed = false;
  int m_nFrameBytes = 0, m_nFrameSamples = 0, m_nInitFrameBytes = 0, m_nMaxSamples = 0, m_nMode = 0,
      m_nLastSize = 0;
  int m_anThresholds[12] = {};
  int m_nNoHistory = 0;
  int m_nHoldOff = 0;
  // A speaker playing far below real time (a starved sound server) gains
  // on every rule that shrinks frames: more than this margin (ms) above the
  // top of the target range, frames are let go whole until the speaker is
  // back within half of it.
  static constexpr int kLetGoAboveMs = 200;
  bool m_bLettingGo = false;
  int m_nSampleRate = 0;
  int16_t* m_pStretch;  // 8,000 samples
  CPacketHistory m_history;
  CDelayEstimate m_delay;
  CConcealment m_concealment;
  int m_nShift = 0;
  // The sequencer's state between turns.
  uint32_t m_nTimeout = kNoTimeout;
  uint32_t m_nExtra = 0;
  uint16_t m_nExpected = 0xFFFF;
  // The longest gap in the far end's frames that time-outs conceal from the
  // frames before it, and when the last frame was handled.
  static constexpr uint32_t kConcealedGapMs = 100;
  uint32_t m_nLastFrameMs = 0;
  uint16_t m_nLastSeq = 0;
  uint16_t m_nPreviousSeq = 10;
  uint32_t m_nTurnStart = 0;
};
