// An incoming call offered by the server becomes a call object, refused at
// once when the privacy setting allows calls only from contacts and the
// caller is none (cause 24), or when the user is in a call and takes no
// second one (cause 2, counted as a missed call). The call then reports
// through the call messages like any other.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "mainwnd/account_state.h"
#include "mainwnd/connection_view.h"
#include "mainwnd/profile.h"
#include "signalling/message.h"

class IIncomingCallHost {
 public:
  virtual ~IIncomingCallHost() = default;
  // Privacy\AllowCalls 1: calls only from contacts; Advanced's
  // AllowMultiCalls.
  virtual bool CallsOnlyFromContacts() = 0;
  virtual bool AllowMultipleCalls() = 0;
  virtual bool IsContact(const CString& strName) = 0;
  virtual int32_t GetActiveCalls(std::vector<int32_t>* pIds) = 0;
  virtual void LogLine(const CString& strLine) = 0;
  // Makes the call object and starts it on the offer (a user's call when
  // bP2P); false, the object gone, when it did not start.
  virtual bool StartInboundCall(const CVoipSignalingMessageV2& offer, bool bP2P, int32_t nCause, bool bRefuse,
                                int32_t nPartyType, int32_t& nCallId) = 0;
  virtual bool FindNumberOwner(const CString& strNumber, int32_t nCountry, CString& strName) = 0;
  virtual void SetCallOtherPartyName(int32_t nCallId, const CString& strName) = 0;
};

class CIncomingCalls {
 public:
  static constexpr int32_t kCauseBusy = 2;
  static constexpr int32_t kCauseRejected = 24;

  CIncomingCalls(TAccountState& account, IIncomingCallHost& host, CConnectionView& connection, IProfile& profile)
      : m_account(account), m_host(host), m_connection(connection), m_profile(profile) {}

  void OnIncomingCall(const CVoipSignalingMessageV2& offer);

 private:
  TAccountState& m_account;
  IIncomingCallHost& m_host;
  CConnectionView& m_connection;
  IProfile& m_profile;
};
