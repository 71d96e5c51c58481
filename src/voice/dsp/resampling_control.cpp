/*
 * Follows the drift between two device clocks with a state machine that passes from start through
 * probing to running, each stage in a plain and a resampling form. Process counts frames, takes in
 * the estimated ratio while a resampling state holds, and at every kCheckFrames-th count compares
 * the given position with a checked one. A difference over the threshold moves the position and
 * may change state, ratio and frame count, so these three must stay consistent with each other.
 * Init picks the entry state from a stored correction and its frame count, and Stop stores both
 * again for a later Init.
 */
#include "voice/dsp/resampling_control.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/zelbase.h"
#include "dsp/core/memory.h"
#include "dsp/core/statistics.h"

namespace {
constexpr double kMinRatio = 0.975;
constexpr double kMaxRatio = 1.025;
// The log's plain line (nothing moved) once in this many checks.
constexpr int kLogInterval = 250;

double Limit(double f) { return f < kMinRatio ? kMinRatio : f > kMaxRatio ? kMaxRatio : f; }
}  // namespace

const char* CResamplingControl::GetStateName(int nState) {
  static const char* const kNames[] = {"Start_NoHistory",    "Start_Normal",   "Start_Resampling",
                                       "Probing_Normal",     "Probing_Resampling", "Running_Normal",
                                       "Running_Resampling"};
  return nState >= 0 && nState < 7 ? kNames[nState] : "unknown state";
}

void CResamplingControl::Init(CZelBase* pLog, int nFrameLength, double fCorrection, int nFrames,
                              bool bFineThreshold) {
  // Stores the previous run's ratio and frame count before the fields below overwrite them;
  // without a previous run it does nothing.
  Stop();
  m_pLog = pLog;
  m_nFrame = nFrameLength;
  // With 160-sample frames the fine threshold is 40 samples and the coarse one 160.
  m_nThreshold = bFineThreshold ? nFrameLength / 4 : nFrameLength;
  m_nResamplingStart = 0;
  m_nHistory = 0;
  // Zero escapes the range test because it means that no history exists. A value such as 1.03 is
  // replaced by 1.0 but keeps its frame count, so it still enters at the stage nFrames gives.
  if (fCorrection != 0.0 && (fCorrection < kMinRatio || fCorrection > kMaxRatio)) fCorrection = 1.0;
  const int nStage = nFrames <= 3000 ? 0 : nFrames <= 6000 ? 1 : 2;
  if (fCorrection == 0.0) {
    m_fRatio = 1.0;
    m_nCounter = 0;
    m_nMoved = 0;
    m_nState = eStartNoHistory;
  } else if (fCorrection == 1.0) {
    m_fRatio = 1.0;
    m_nCounter = nFrames;
    m_nMoved = -3;
    m_nState = nStage == 0 ? eStartNormal : nStage == 1 ? eProbingNormal : eRunningNormal;
  } else {
    m_fRatio = fCorrection;
    m_nCounter = m_nResamplingStart = nFrames;
    m_nMoved = -3;
    m_nState = nStage == 0 ? eStartResampling : nStage == 1 ? eProbingResampling : eRunningResampling;
  }
  m_bInitialized = true;
}

void CResamplingControl::Stop() {
  // A second Stop stores nothing.
  if (!m_bInitialized) return;
  StoreCorrection(m_fRatio, m_nCounter);
  m_bInitialized = false;
}

void CResamplingControl::PushHistory(double fValue) {
  if (m_nHistory < 200) {
    m_afHistory[m_nHistory++] = fValue;
  } else {
    // The window stays in time order, oldest first, and holds the last 200 ratios.
    memmove(m_afHistory, m_afHistory + 1, sizeof(double) * 199);
    m_afHistory[199] = fValue;
  }
}

bool CResamplingControl::IsHistorySettled(double* pDeviation, double* pMean) const {
  double fDeviation = -1.0, fMean = 0.0;
  if (m_nHistory >= 200) {
    ippsStdDev_64f(m_afHistory, 200, &fDeviation);
    // Below 200 entries both calls are skipped, so the outputs read -1 and 0 and the result is
    // false.
    ippsMean_64f(m_afHistory, 200, &fMean);
  }
  if (pDeviation) *pDeviation = fDeviation;
  if (pMean) *pMean = fMean;
  return m_nHistory >= 200 && fDeviation < 4e-05 && fMean > 0.99999 && fMean < 1.000001;
}

uint32_t CResamplingControl::Move(int nDifference, bool bResetDrift, uint32_t nDevice) {
  OnPositionMoved(nDifference, bResetDrift);
  return nDevice;
}

// Resampling starts at the ratio of the two device clocks; the reader moves
// to the device's position and the canceller's taps move with it.
bool CResamplingControl::StartResampling(int nDifference) {
  double s = 0.0, m = 0.0;
  // Failure leaves ratio, history and position untouched, so the callers can fall back to a plain
  // Move.
  if (!GetSpeakerRate(s) || !GetMicrophoneRate(m) || m == 0.0) return false;
  m_fRatio = Limit(s / m);
  // The move is already reported here, so on success the callers set nResult to P themselves;
  // calling Move as well would report it twice.
  OnPositionMoved(nDifference, true);
  m_nHistory = 0;
  return true;
}

uint32_t CResamplingControl::Process(uint32_t nPosition, double fEstimatedRatio, uint64_t nCaptureTime) {
  if (nPosition == 0) return 0;
  ++m_nCounter;
  if (m_nState == eStartResampling || m_nState == eProbingResampling || m_nState == eRunningResampling) {
    // Overwrites the ratio at each counted frame, so one set by a check below lasts only until the
    // next such frame in a resampling state.
    m_fRatio = fEstimatedRatio;
    PushHistory(fEstimatedRatio);
  }
  if (m_nCounter % kCheckFrames != 0) return nPosition;
  const uint32_t P = GetCheckedPosition(nPosition, nCaptureTime);
  // Unsigned subtraction read as signed survives a wrap of the position: P = 5 against 0xFFFFFFFB
  // gives 10.
  const int D = int(int32_t(P - nPosition));
  const int T = m_nThreshold;
  const bool bOver = std::abs(D) > T;
  const char* pszSuffix = nullptr;  // null: the plain line
  uint32_t nResult = nPosition;
  switch (m_nState) {
    case eStartNoHistory:
      if (bOver) {
        pszSuffix = "moved";
        // Up to frame 1500 a difference is only moved away; after that it is taken as drift and
        // resampling is tried.
        if (m_nCounter < 1501) {
          nResult = Move(D, false, P);
        } else if (StartResampling(D)) {
          m_nState = eStartResampling;
          nResult = P;
          pszSuffix = "resampling";
        } else {
          nResult = Move(D, false, P);
          m_nState = eStartNormal;
        }
      } else if (m_nCounter > 1500) {
        m_nState = eStartNormal;
      }
      break;
    case eStartNormal:
    case eStartResampling:
      if (bOver) {
        pszSuffix = "moved";
        if (m_nCounter < 3001) {
          nResult = Move(D, false, P);
        } else if (StartResampling(D)) {
          m_nResamplingStart = m_nCounter;
          m_nState = eProbingResampling;
          nResult = P;
          pszSuffix = "resampling";
        } else {
          nResult = Move(D, false, P);
          if (m_nState == eStartResampling) {
            m_nResamplingStart = m_nCounter;
            m_nState = eProbingResampling;
          } else {
            m_nState = eProbingNormal;
          }
        }
      } else {
        // The start follows the counter while checks stay within the threshold, so a later drift
        // is measured from the last good check.
        if (m_nState == eStartResampling) m_nResamplingStart = m_nCounter;
        if (m_nCounter > 3000)
          m_nState = m_nState == eStartNormal ? eProbingNormal
                                              : (IsHistorySettled() ? eProbingNormal : eProbingResampling);
      }
      break;
    case eProbingNormal:
      if (bOver) {
        pszSuffix = "moved";
        // Resampling begins here without asking for the device rates; the ratio comes from
        // fEstimatedRatio at the next counted frame, as the state is then a resampling one.
        if (m_nCounter < 6001) {
          m_nState = eProbingResampling;
          nResult = Move(D, true, P);
          m_nCounter = m_nResamplingStart = 3000;
          m_nHistory = 0;
        } else if (StartResampling(D)) {
          m_nState = eProbingResampling;
          m_nCounter = m_nResamplingStart = 3000;
          nResult = P;
          pszSuffix = "resampling";
        } else {
          nResult = Move(D, false, P);
          m_nState = eRunningNormal;
          m_nMoved = -3;
        }
      } else if (m_nCounter > 6000) {
        m_nState = eRunningNormal;
        m_nMoved = -3;
      }
      break;
    case eProbingResampling:
      if (bOver) {
        int nFrames = m_nCounter - m_nResamplingStart;
        if (nFrames < 1) nFrames = 1;
        // A quarter, roughly, of the drift per sample since resampling started. With D = 400,
        // 160-sample frames and 3000 frames this is 200 / 960000, about 0.00021, just inside the
        // limit of 0.00025.
        double fStep = double(D >> 1) / (2.0 * m_nFrame * nFrames);
        if (fStep > 0.00025) fStep = 0.00025;
        if (fStep < -0.00025) fStep = -0.00025;
        m_fRatio = Limit(m_fRatio + fStep);
        // Winding the count back to 3000 makes probing last until a check past 6000 finds the
        // difference within the threshold.
        m_nCounter = m_nResamplingStart = 3000;
        // However far the reader is off (a stall of the speaker puts it
        // tens of milliseconds off), the echo path has not changed: the
        // taps move with the reader and the canceller keeps what it learnt.
        nResult = Move(D, true, P);
        pszSuffix = "Freq-move";
      } else if (m_nCounter > 6000) {
        if (IsHistorySettled()) {
          m_fRatio = 1.0;
          m_nState = eRunningNormal;
        } else {
          m_nState = eRunningResampling;
        }
        m_nMoved = -3;
      }
      break;
    case eRunningNormal:
      if (bOver) {
        pszSuffix = "moved";
        nResult = Move(D, false, P);
        // Entered at -3, the count reaches 4 after seven moves in a row. Each check within the
        // threshold takes one off, down to -3, so only frequent moves send the state back to the
        // start with no history.
        if (++m_nMoved >= 4) {
          m_nState = eStartNoHistory;
          m_fRatio = 1.0;
          m_nCounter = 0;
        }
      } else if (m_nMoved > -3) {
        --m_nMoved;
      }
      break;
    case eRunningResampling:
      // Twice the threshold is allowed here; a difference between T and 2T counts as a quiet check
      // and lowers m_nMoved.
      if (std::abs(D) > 2 * T) {
        pszSuffix = "moved";
        // The reader goes to the device's position either way; the taps
        // go with it.
        nResult = Move(D, false, P);
        if (++m_nMoved >= 4) {
          m_nState = eStartNoHistory;
          m_fRatio = 1.0;
          m_nCounter = 0;
        }
      } else {
        // A ratio that has held steady at practically 1 needs no resampling; m_nMoved carries over
        // into the plain state.
        if (IsHistorySettled()) {
          m_fRatio = 1.0;
          m_nState = eRunningNormal;
        }
        if (m_nMoved > -3) --m_nMoved;
      }
      break;
    default:
      break;
  }
  if (m_pLog && (pszSuffix || m_nCounter % kLogInterval == 0)) {
    if (pszSuffix)
      m_pLog->Log(SEVERITY_INFO, "Diff = %d State:%s (%s)", D, GetStateName(m_nState), pszSuffix);
    else
      m_pLog->Log(SEVERITY_INFO, "Diff = %d State:%s", D, GetStateName(m_nState));
  }
  return nResult;
}
