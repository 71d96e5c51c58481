// The main window's answer to what the pages' dialogs ask of its telephony
// (the profile window's numbers, the search results' call): each request
// goes to the window's one call start, answer and hang-up, so that a call
// asked for by a dialog is checked, resolved and reported as one typed in
// the dial box.
#pragma once

#include <cstdint>

#include "mainwnd/call_control.h"
#include "mainwnd/ports/call_port.h"
#include "mainwnd/tone_players.h"

class CCallPortRequests final : public ICallPort {
 public:
  CCallPortRequests(CCallControl& calls, ICallControlWindow& window, ICallControlKernel& kernel, CTonePlayers& tones)
      : m_calls(calls), m_window(window), m_kernel(kernel), m_tones(tones) {}

  int32_t StartCall(ECallDestination eKind, const CString& strDestination) override;
  void CallContact(const CContact& contact) override;
  bool StartClickToCall(const CString& strDestination, const CString& strFirstLeg) override;
  void AnswerCall(int32_t nCallId) override;
  void HangUpCall(int32_t nCallId) override;
  void HangUpAllCalls() override;
  void PlayDtmfKey(char chKey) override;

 private:
  CCallControl& m_calls;
  ICallControlWindow& m_window;
  ICallControlKernel& m_kernel;
  CTonePlayers& m_tones;
};
