// The fixture of the calls' end-to-end tests under Wine: the loopback
// operator, and one client logged on to it (the kernel made with the calls'
// factory over the system's services, with a hidden window that stands for
// the main window). The calls' other neighbours (platform, engine, texts,
// files) are the calls' fakes; a test may put the real voice engine in.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calls/call.h"
#include "calls/tests/call_e2e_client.h"

namespace Zel::Calls::Testing {

class CallsEndToEnd : public testing::Test, protected CCallClient {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOperator(m_operator));
  }

  void TearDown() override {
    // Every line but the one each received media frame leaves.
    if (HasFailure())
      for (const std::string& strLine : m_operator.Log())
        if (strLine.compare(0, 6, "media ") != 0 || strLine.find(" in ") == std::string::npos)
          std::printf("operator: %s\n", strLine.c_str());
    Close();
  }

  void LogOn() { CCallClient::LogOn(m_operator); }

  void Command(const std::string& strLine) { ASSERT_TRUE(m_operator.Ok(strLine)) << strLine; }

  CCall* StartCall(const char* pszNumber, int32_t& nId, const char* pszSpeaker = "", const char* pszMic = "") {
    CSingleLock lock(&m_lock, TRUE);
    auto* pCall = new CCall(nullptr, "creation", kCallWindow, kCallMessage, m_pFactory->Host(), false, pszSpeaker,
                            pszMic, false, 0, 0);
    if (!pCall->StartOutboundPstn(pszNumber, 0, false, "", nId, nullptr, -1, false)) {
      delete pCall;
      return nullptr;
    }
    return pCall;
  }

  // The microphone gives frames of one value every poll until the engine
  // is given the gateway's echo of them to play.
  bool HearsEcho(uint8_t nFill) {
    return WaitFor([&] {
      if (Hears(nFill)) return true;
      Speak(nFill);
      return false;
    });
  }

  loopoperator::COperatorProcess m_operator;
};

}  // namespace Zel::Calls::Testing
