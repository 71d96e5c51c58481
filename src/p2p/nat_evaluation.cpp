#include "p2p/nat_evaluation.h"

#include <algorithm>

namespace {

const TNatResult* Reply(const TNatReplyTable& replies, uint32_t nPort) {
  auto it = replies.find(nPort);
  return it == replies.end() ? nullptr : &it->second;
}

}  // namespace

TNatEvaluation EvaluateBasicTest(const TNatReplyTable& replies, const TBasicTestFacts& facts, TNatResult& current) {
  TNatEvaluation evaluation;
  const TNatResult* apReplies[3];
  const TNatResult* pFirst = nullptr;
  bool bSamePort = true;
  for (uint32_t i = 0; i < 3; ++i) {
    apReplies[i] = Reply(replies, facts.nBasePort + i);
    const TNatResult* pReply = apReplies[i];
    if (pReply == nullptr) continue;
    if (pFirst == nullptr) {
      pFirst = pReply;
      continue;
    }
    if (pReply->strPublicAddress != pFirst->strPublicAddress) {
      evaluation.bKillReplyWait = true;
      current = TNatResult{pFirst->strPublicAddress, 0, eNatSeveralAddresses, 0};
      return evaluation;
    }
    bSamePort = bSamePort && pReply->nPublicPort == pFirst->nPublicPort;
  }

  const TNatResult* p0 = apReplies[0];
  const TNatResult* p1 = apReplies[1];
  const TNatResult* p2 = apReplies[2];
  if (p0 != nullptr && p2 != nullptr && p0->nPublicPort > 0 && p2->nPublicPort > 0) {
    if (bSamePort && p1 != nullptr) {
      evaluation.bKillReplyWait = true;
      const bool bOwnAddress = std::find(facts.adapterAddresses.begin(), facts.adapterAddresses.end(),
                                         p1->strPublicAddress) != facts.adapterAddresses.end();
      const bool bPublic = bOwnAddress && p1->nPublicPort == facts.nMainPort;
      current = TNatResult{p1->strPublicAddress, p1->nPublicPort, bPublic ? eNatPublic : eNatFixedMapping, 0};
      evaluation.bDecided = true;
    } else if (p0->nPublicPort == p2->nPublicPort) {
      current = TNatResult{p0->strPublicAddress, p0->nPublicPort, eNatFilteredFixedMapping, 0};
    } else {
      evaluation.bKillReplyWait = true;
      if (facts.nMainPort == p0->nPublicPort) {
        current = TNatResult{p0->strPublicAddress, p0->nPublicPort, eNatPortPreservingFirst, 0};
        evaluation.bDecided = true;
      } else {
        current.nNatType = eNatSipVisible;
      }
    }
    return evaluation;
  }

  CString strList;
  for (int i = 0; i < 3; ++i) {
    if (apReplies[i] == nullptr) continue;
    if (!strList.IsEmpty()) strList += ";";
    strList.AppendFormat("%d", i + 1);
  }
  if (strList.IsEmpty())
    evaluation.strText = "Basic: No message received";
  else
    evaluation.strText.Format("Basic: Message received on port [%s] only", strList.GetString());
  return evaluation;
}

int32_t PortStep(std::vector<uint32_t> ports, int nRises, int nFalls) {
  std::sort(ports.begin(), ports.end());
  int64_t nStep = 0;
  for (size_t i = 1; i < ports.size(); ++i) {
    const int64_t nDifference = int64_t(ports[i]) - int64_t(ports[i - 1]);
    if (nDifference <= 1) {
      nStep = 1;
      break;
    }
    if (nStep == 0 || nDifference < nStep) nStep = nDifference;
  }
  if (nRises < nFalls) nStep = -nStep;
  return int32_t(std::max<int64_t>(std::min<int64_t>(nStep, INT32_MAX), INT32_MIN));
}

TNatEvaluation EvaluateBuckshot(const TNatReplyTable& replies, uint32_t nBasePort, const TNatResult& echo,
                                TNatResult& current) {
  TNatEvaluation evaluation;
  evaluation.bKillReplyWait = true;
  const TNatResult* p0 = Reply(replies, nBasePort);
  if (p0 == nullptr) {
    evaluation.strText.Format("P2PDet(%d) ERR(Buckshot: Message from first port is empty)", 1940);
    return evaluation;
  }
  const CString strAddress = p0->strPublicAddress;
  uint32_t nLastPort = p0->nPublicPort;
  std::vector<uint32_t> ports{nLastPort};
  if (replies.size() < kBuckshotMinimumReplies) {
    evaluation.strText.Format("P2PDet(%d) ERR(Buckshot: Received only %d messages which is less than required %d)",
                              1960, int(replies.size()), int(kBuckshotMinimumReplies));
    return evaluation;
  }
  bool bAllEqual = true;
  int nRises = 0, nFalls = 0;
  for (uint32_t i = 1; i < kBuckshotPorts; ++i) {
    const TNatResult* pReply = Reply(replies, nBasePort + i);
    if (pReply == nullptr) continue;
    if (pReply->strPublicAddress != strAddress) {
      current = TNatResult{strAddress, 0, eNatSeveralAddresses, 0};
      return evaluation;
    }
    if (pReply->nPublicPort == nLastPort) continue;
    bAllEqual = false;
    ports.push_back(pReply->nPublicPort);
    if (pReply->nPublicPort > nLastPort)
      ++nRises;
    else
      ++nFalls;
    nLastPort = pReply->nPublicPort;
  }

  if (bAllEqual) {
    const TNatResult* p1 = Reply(replies, nBasePort + 1);
    if (p1 != nullptr && p1->strPublicAddress == strAddress && p1->nPublicPort == nLastPort) {
      current = TNatResult{strAddress, p1->nPublicPort, eNatConfirmedProbeMapping, 0};
      evaluation.bDecided = true;
    } else {
      current = TNatResult{p0->strPublicAddress, p0->nPublicPort, eNatUnconfirmedProbeMapping, 0};
    }
    return evaluation;
  }
  if (p0->strPublicAddress == echo.strPublicAddress && p0->nPublicPort == echo.nPublicPort) {
    current = TNatResult{p0->strPublicAddress, 0, eNatSipVisible, 0};
    evaluation.bDecided = true;
    return evaluation;
  }
  const int32_t nStep = PortStep(ports, nRises, nFalls);
  if (nStep != 0 && nStep >= -kMaxPortPrediction && nStep <= kMaxPortPrediction) {
    current = TNatResult{strAddress, 0, eNatPredictable, int16_t(nStep)};
    evaluation.bDecided = true;
  } else {
    current = TNatResult{strAddress, 0, eNatUnpredictable, 0};
    evaluation.bNewSocket = true;
  }
  return evaluation;
}

bool EvaluateRefresh(const TNatReplyTable& replies, uint32_t nBasePort, const TNatResult& previous,
                     TNatResult& current) {
  const TNatResult* p1 = Reply(replies, nBasePort + 1);
  if (p1 == nullptr || p1->strPublicAddress != previous.strPublicAddress || p1->nPublicPort != previous.nPublicPort)
    return false;
  current = TNatResult{p1->strPublicAddress, p1->nPublicPort, eNatConfirmedProbeMapping, 0};
  return true;
}

void RestorePreviousResult(const TNatResult& previous, TNatResult& current) {
  if (current.nNatType == eNatNoResult && previous.nNatType != eNatNoResult) current = previous;
  if (previous.nNatType == eNatUnconfirmedProbeMapping && current.nNatType == eNatFilteredFixedMapping &&
      previous.strPublicAddress == current.strPublicAddress)
    current.nNatType = eNatUnconfirmedProbeMapping;
}
