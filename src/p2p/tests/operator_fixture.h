// A test with the loopback operator started for it, and the operator's
// message log to look into.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operator/client/operator_process.h"
#include "p2p/tests/p2p_win_support.h"

namespace p2ptest {

class OperatorTest : public testing::Test {
 protected:
  void SetUp() override {
    loopoperator::TOperatorOptions options;
    options.nSeed = GetTickCount();
    std::string strError;
    ASSERT_TRUE(m_operator.Start(options, strError)) << strError;
  }

  sockaddr_in Server() { return Address(m_operator.ServerAddress(), m_operator.UdpPort()); }

  // The lines of the log that hold the text.
  size_t CountLog(const std::string& strText) {
    size_t n = 0;
    for (const std::string& strLine : m_operator.Log()) n += strLine.find(strText) != std::string::npos;
    return n;
  }

  // The end of the log, for a failure's message.
  std::string LogTail(size_t nLines = 60) {
    std::string strTail;
    const std::vector<std::string> lines = m_operator.Log();
    for (size_t i = lines.size() > nLines ? lines.size() - nLines : 0; i < lines.size(); ++i) strTail += lines[i] + "\n";
    return strTail;
  }

  loopoperator::COperatorProcess m_operator;
};

}  // namespace p2ptest
