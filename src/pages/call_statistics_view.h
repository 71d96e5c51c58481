// What the dashboard's gauges and figures show on each quarter-second tick:
// "- -" and zero without a connected call; the call's figures otherwise,
// the audio-delay gauges taking a new value only every fourth tick and
// gliding to it over a second.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"

// The figures of the connected call that the dashboard shows.
struct TDashboardFigures {
  uint32_t nLostPackets = 0;
  double fLossRate = 0;          // percent
  uint32_t nReceiveRate = 0;     // kbit/s
  uint32_t nLongTermDelayMs = 0;
  uint32_t nShortTermDelayMs = 0;
  uint32_t nSilencePeriods = 0;
  uint32_t nSpeakerBufferMs = 0;  // the audio delay
  double fDeviceFrequency = 0;   // Hz
};

// One gauge's change: a new needle animation, a new value with its text,
// or both; a gauge whose flags are false stays as it is.
struct TGaugeChange {
  bool bAnimation = false;
  int nAnimationDurationMs = 0;  // steps of 20 ms
  bool bValue = false;
  double fValue = 0;
  CString strText;
};

struct TDashboardTick {
  bool bChanged = false;  // false: the statistics were not available, nothing changes
  TGaugeChange audioDelay;      // the standard view's gauge
  TGaugeChange shortTermDelay;  // expert views' gauges from here on
  TGaugeChange longTermDelay;
  TGaugeChange speakerBuffer;
  TGaugeChange receiveRate;
  TGaugeChange lossRate;
  CString strLostPackets;
  CString strSilencePeriods;
  CString strDeviceFrequency;
  int nNextTickCount = 0;
};

constexpr int kGaugeAnimationStepMs = 20;

// One tick of the quarter-second timer. pFigures is null when there is no
// connected call (bConnected false) or its statistics are not available.
TDashboardTick ComputeDashboardTick(bool bConnected, const TDashboardFigures* pFigures, int nTickCount);
