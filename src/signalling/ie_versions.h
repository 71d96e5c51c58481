// The version pairs of the information elements. The encoder derives each
// older version from the newer one right after writing the newer, so older
// peers understand the message (DeriveOlder); the decoder fills a newer
// version from an older one that arrived alone, so readers can rely on the
// newer one (FillNewer). Internal to the signalling codec.
#pragma once

#include <algorithm>

#include "signalling/message.h"

namespace Zel::Ng::Signalling {

using M = CVoipSignalingMessageV2;

// ---- On sending: the older value from the newer ---------------------------

inline void DeriveOlder(const M::IEEmailAddressV2& n, M::IEEmailAddressV1& o) { o.strText = n.strText; }
inline void DeriveOlder(const M::IEUserstatusV2& n, M::TUInt16Value& o) { o.nValue = n.nStatus; }
inline void DeriveOlder(const M::IESearchInfoV2& n, M::IESearchInfoV1& o) { o.strText = n.strSearchText; }
// The hide flag of SourceV3 has no place in SourceV2.
inline void DeriveOlder(const M::IESourceV3& n, M::IESourceV2& o) {
  o.nType = n.nType;
  o.strName = n.strUserName;
  o.bFlag = n.bPrivate;
  o.nValue = n.nValue;
}
inline void DeriveOlder(const M::IESourceV2& n, M::IESourceV1& o) {
  o.nType = n.nType;
  o.strName = n.strName;
  o.bFlag = n.bFlag;
}
// Every field but the four media options, which MediaInfoV1 does not carry.
inline void DeriveOlder(const TP2PAddressInfo& n, IEMediaInfoV1& o) {
  const uint8_t anOptions[4] = {o.bShortForm, o.bCodecForm, o.bRtp, o.bGatewayRtp};
  static_cast<TP2PAddressInfo&>(o) = n;
  o.bShortForm = anOptions[0];
  o.bCodecForm = anOptions[1];
  o.bRtp = anOptions[2];
  o.bGatewayRtp = anOptions[3];
}
// BalanceV3 keeps its own date and value.
inline void DeriveOlder(const M::IEBalanceV4& n, M::IEBalanceV3& o) { static_cast<M::IEBalanceV4&>(o) = n; }
inline void DeriveOlder(const M::IEBalanceV3& n, M::IEBalanceV2& o) { o = static_cast<const M::IEBalanceV4&>(n); }
inline void DeriveOlder(const M::IEChargeInfoV2& n, M::IEChargeInfoV1& o) {
  o = static_cast<const M::IEChargeInfoV1&>(n);
}
inline void DeriveOlder(const M::IEClientStatsV2& n, M::IEClientStatsV1& o) {
  o.date = n.date;
  o.time = n.time;
  std::copy_n(n.anCounters, std::size(o.anCounters), o.anCounters);
}
inline void DeriveOlder(const M::IEQueuedMessageV2& n, M::IEQueuedMessageV1& o) {
  o = static_cast<const M::IEQueuedMessageV1&>(n);
}
inline void DeriveOlder(const M::IECallerIdV2& n, M::IECallerIdV1& o) { o.strText = n.strCallerId; }
inline void DeriveOlder(const M::IESmsBillingStatisticsInfoV2& n, M::IESmsBillingStatisticsInfoV1& o) {
  o = static_cast<const M::IESmsBillingStatisticsInfoV1&>(n);
}

// ---- On receiving: the newer value from the older -------------------------

inline void FillNewer(const M::IEEmailAddressV1& o, M::IEEmailAddressV2& n) { n.strText = o.strText; }
inline void FillNewer(const M::TUInt16Value& o, M::IEUserstatusV2& n) {
  n.nStatus = o.nValue;
  n.bSilent = false;
}
// The criteria SearchInfoV1 lacks take the values the client always sends.
inline void FillNewer(const M::IESearchInfoV1& o, M::IESearchInfoV2& n) {
  n.strSearchText = o.strText;
  n.nCriterion1 = 0;
  n.strCriterion2.Empty();
  n.strCriterion3.Empty();
  n.nCriterion4 = 0;
  n.nCriterion5 = 0;
  n.nLowerBound = 0;
  n.nUpperBound = -1;
}
inline void FillNewer(const M::IESourceV2& o, M::IESourceV3& n) {
  n.nType = o.nType;
  n.bHideName = false;
  n.strUserName = o.strName;
  n.bPrivate = o.bFlag;
  n.nValue = o.nValue;
}
inline void FillNewer(const M::IESourceV1& o, M::IESourceV2& n) {
  n.nType = o.nType;
  n.strName = o.strName;
  n.bFlag = o.bFlag;
  n.nValue = 0;
}
// An older peer takes media in the short form only.
inline void FillNewer(const IEMediaInfoV1& o, TP2PAddressInfo& n) {
  n = o;
  n.bShortForm = 1;
  n.bCodecForm = 0;
  n.bRtp = 0;
  n.bGatewayRtp = 0;
}
inline void FillNewer(const M::IEBalanceV3& o, M::IEBalanceV4& n) { n = static_cast<const M::IEBalanceV4&>(o); }
inline void FillNewer(const M::IEBalanceV2& o, M::IEBalanceV3& n) {
  static_cast<M::IEBalanceV4&>(n) = o;
  n.date = M::TDate{0, 0, 0};
  n.nValue = -1;
}
inline void FillNewer(const M::IEClientStatsV1& o, M::IEClientStatsV2& n) {
  n.date = o.date;
  n.time = o.time;
  std::fill(std::copy_n(o.anCounters, std::size(o.anCounters), n.anCounters), std::end(n.anCounters), 0u);
}
inline void FillNewer(const M::IEQueuedMessageV1& o, M::IEQueuedMessageV2& n) {
  static_cast<M::IEQueuedMessageV1&>(n) = o;
  n.strSender.Empty();
}
inline void FillNewer(const M::IECallerIdV1& o, M::IECallerIdV2& n) {
  n.bFlag = false;
  n.strCallerId = o.strText;
}
inline void FillNewer(const M::IESmsBillingStatisticsInfoV1& o, M::IESmsBillingStatisticsInfoV2& n) {
  static_cast<M::IESmsBillingStatisticsInfoV1&>(n) = o;
  n.nValue5 = 0xFFFFFFFF;
}

}  // namespace Zel::Ng::Signalling
