#include "pages/call_statistics_view.h"

namespace {

constexpr LPCTSTR kNoValue = "- -";

void SetValue(TGaugeChange& gauge, double fValue, const CString& strText) {
  gauge.bValue = true;
  gauge.fValue = fValue;
  gauge.strText = strText;
}

void SetAnimation(TGaugeChange& gauge, int nDurationMs) {
  gauge.bAnimation = true;
  gauge.nAnimationDurationMs = nDurationMs;
}

CString Unsigned(uint32_t nValue) {
  CString strText;
  strText.Format("%u", unsigned(nValue));
  return strText;
}

CString TwoDecimals(double fValue) {
  CString strText;
  strText.Format("%.2f", fValue);
  return strText;
}

}  // namespace

TDashboardTick ComputeDashboardTick(bool bConnected, const TDashboardFigures* pFigures, int nTickCount) {
  TDashboardTick tick;
  if (!bConnected) {
    tick.bChanged = true;
    SetAnimation(tick.audioDelay, 250);
    SetValue(tick.audioDelay, 0, kNoValue);
    SetValue(tick.shortTermDelay, 0, kNoValue);
    SetValue(tick.longTermDelay, 0, kNoValue);
    SetAnimation(tick.speakerBuffer, 250);
    SetValue(tick.speakerBuffer, 0, kNoValue);
    SetValue(tick.receiveRate, 0, kNoValue);
    SetValue(tick.lossRate, 0, kNoValue);
    tick.nNextTickCount = 0;
    return tick;
  }
  if (!pFigures) {
    tick.nNextTickCount = nTickCount;
    return tick;
  }
  const TDashboardFigures& figures = *pFigures;
  tick.bChanged = true;
  // The audio delay moves once a second and glides for a second.
  const bool bDelayTick = nTickCount % 4 == 0;
  SetAnimation(tick.audioDelay, 1000);
  if (bDelayTick) SetValue(tick.audioDelay, figures.nSpeakerBufferMs, Unsigned(figures.nSpeakerBufferMs));
  tick.strLostPackets = Unsigned(figures.nLostPackets);
  tick.strSilencePeriods = Unsigned(figures.nSilencePeriods);
  tick.strDeviceFrequency = TwoDecimals(figures.fDeviceFrequency);
  SetValue(tick.shortTermDelay, figures.nShortTermDelayMs, Unsigned(figures.nShortTermDelayMs));
  SetValue(tick.longTermDelay, figures.nLongTermDelayMs, Unsigned(figures.nLongTermDelayMs));
  SetAnimation(tick.speakerBuffer, 1000);
  tick.nNextTickCount = nTickCount + 1;
  if (bDelayTick) SetValue(tick.speakerBuffer, figures.nSpeakerBufferMs, Unsigned(figures.nSpeakerBufferMs));
  SetValue(tick.receiveRate, figures.nReceiveRate, Unsigned(figures.nReceiveRate));
  SetValue(tick.lossRate, figures.fLossRate, TwoDecimals(figures.fLossRate));
  return tick;
}
