// What the NAT detector concludes from the Z-Stun server's replies. The
// server at base port P answers each request from the port it reached, and
// a request with the second-reply flag also from P + 1; reply i is the one
// that came from P + i, and it tells under which public address and port
// the request left the client's NAT.
//
// Pure computation over the replies of one probe cycle: the detector's
// driver (nat_detector.h) keeps the replies, the results and the timers
// and acts on what these functions decide.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "afx/afxstr.h"

// A detection result: where the client is seen, how its NAT behaves and by
// which step (the "prophecy") its NAT hands out ports.
struct TNatResult {
  CString strPublicAddress;
  uint32_t nPublicPort = 0;
  uint32_t nNatType = 0;
  int16_t nPortPrediction = 0;

  bool operator==(const TNatResult& other) const {
    return strPublicAddress == other.strPublicAddress && nPublicPort == other.nPublicPort &&
           nNatType == other.nNatType && nPortPrediction == other.nPortPrediction;
  }
  bool operator!=(const TNatResult& other) const { return !(*this == other); }
};

// The NAT types, by what the tests showed.
enum ENatType : uint32_t {
  eNatNoResult = 0,
  eNatPublic = 1,                   // no NAT: the host's own address and port are seen
  eNatFixedMapping = 2,             // one mapping for every destination, open to replies
  eNatFilteredFixedMapping = 3,     // one mapping, but replies from ports not sent to are dropped
  eNatConfirmedProbeMapping = 4,    // the probe socket keeps one mapping, confirmed from P + 1
  eNatUnconfirmedProbeMapping = 6,  // the probe socket keeps one mapping, unconfirmed
  eNatSipVisible = 7,               // the mapping that a SIP exchange shows
  eNatPredictable = 8,              // a new mapping per destination, by a usable step
  eNatUnpredictable = 9,            // a new mapping per destination, no usable step
  eNatSeveralAddresses = 10,        // replies show different public addresses
  eNatPortPreservingFirst = 11,     // the first mapping keeps the local port, later ones do not
};

// The replies of the current cycle by the server port they came from; a
// second reply from the same port replaces the first.
typedef std::map<uint32_t, TNatResult> TNatReplyTable;

// The largest accepted absolute port step, and the fewest buckshot replies
// that can be evaluated.
constexpr int kMaxPortPrediction = 10;
constexpr uint32_t kBuckshotPorts = 16;
constexpr uint32_t kBuckshotMinimumReplies = 5;

struct TNatEvaluation {
  bool bKillReplyWait = false;  // the replies decided: the reply wait ends
  bool bDecided = false;        // the result is final
  bool bNewSocket = false;      // the next buckshot cycle needs a fresh probe socket
  // Basic test: the evaluation text when replies are missing. Buckshot: the
  // error text when it could not be evaluated.
  CString strText;
};

struct TBasicTestFacts {
  uint32_t nBasePort = 0;
  uint16_t nMainPort = 0;                 // the transport's main socket's local port
  std::vector<CString> adapterAddresses;  // dotted texts of the host's adapters
};

// The basic test of replies 0, 1 and 2; the current result changes as the
// replies say (types 1, 2, 3, 10, 11, or only the type 7).
TNatEvaluation EvaluateBasicTest(const TNatReplyTable& replies, const TBasicTestFacts& facts, TNatResult& current);

// The buckshot test of the replies from the 16 ports (types 4, 6, 7, 8, 9,
// 10); the echo is what the SIP probe showed.
TNatEvaluation EvaluateBuckshot(const TNatReplyTable& replies, uint32_t nBasePort, const TNatResult& echo,
                                TNatResult& current);

// The refresh test: reply 1 confirming the previous result gives type 4.
// True when it decided.
bool EvaluateRefresh(const TNatReplyTable& replies, uint32_t nBasePort, const TNatResult& previous,
                     TNatResult& current);

// An empty current result takes the previous one; a type 3 after a type 6
// of the same address stays type 6.
void RestorePreviousResult(const TNatResult& previous, TNatResult& current);

// The smallest step between the sorted ports, negated when the ports fell
// more often than they rose; 1 when two ports lie 1 or less apart.
int32_t PortStep(std::vector<uint32_t> ports, int nRises, int nFalls);
