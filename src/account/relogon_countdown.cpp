#include "account/relogon_countdown.h"

void CRelogonCountdown::SetNextAttempt(int64_t nNowSeconds, uint32_t nDelayMs, uint32_t nAttempts) {
  m_nNextAttempt = nNowSeconds + nDelayMs / 1000;
  m_nAttempts = nAttempts;
}

CRelogonCountdown::TTexts CRelogonCountdown::Texts(int64_t nNowSeconds) const {
  TTexts texts;
  texts.attempts.Format("%u", unsigned(m_nAttempts));
  if (m_nNextAttempt > nNowSeconds) {
    // Minutes within the hour: a wait of an hour or more shows only its rest.
    const int64_t nLeft = m_nNextAttempt - nNowSeconds;
    texts.countdown.Format("%.2d:%02d", int(nLeft / 60 % 60), int(nLeft % 60));
  } else {
    texts.countdown = "--:--";
    texts.status = "connecting...";
  }
  return texts;
}
