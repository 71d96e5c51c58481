// CApiDispatcher: what the desktop API answers. It parses a command line,
// keeps programs the user has not allowed to the harmless commands, gives
// the server's own answers, and asks the main window (IDesktopApiHost) for
// everything else, building one reply line a command.
//
// Answer runs on the server's window thread. The protocol and the current
// audio devices are also read and written by the notifications on the main
// window's thread, and the friends-search cache is ended by the server's
// timer thread; those go under the dispatcher's lock.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "base/ticksource.h"
#include "desktopapi/api_host.h"
#include "desktopapi/command_parser.h"

// The line that refuses a command while the user has not allowed the program.
extern const char* const kApiNotAllowedReply;
// The commands every program may use: PING, VERSION, NAME and PROTOCOL.
bool IsOpenCommand(int32_t nCode);

struct TApiAnswer {
  CString strReply;         // empty: nothing is sent
  bool bOwnAnswer = false;  // answered by the server itself (already traced)
  bool bRefused = false;    // refused for want of the user's permission
};

class CApiDispatcher {
 public:
  explicit CApiDispatcher(ITickSource& ticks);
  CApiDispatcher(const CApiDispatcher&) = delete;
  CApiDispatcher& operator=(const CApiDispatcher&) = delete;

  // Without a host nothing is answered.
  void SetHost(IDesktopApiHost* pHost) { m_pHost = pHost; }
  // Called when the friends-search cache becomes valid; the server arms its
  // 5000 ms timer, whose expiry calls OnSearchCacheExpired.
  void SetSearchCacheTimer(std::function<void()> armTimer) { m_armSearchCacheTimer = std::move(armTimer); }
  void OnSearchCacheExpired();

  // One command from a client window (nClient only names it in trace lines).
  TApiAnswer Answer(uint32_t nClient, uint32_t nData, const CString& strLine, bool bAllowed);

  int32_t GetProtocol();
  // The normal devices as last notified; put back when a call ends.
  void SetCurrentDevices(const CString& strInput, const CString& strOutput);

 private:
  bool HandleDefault(uint32_t nClient, uint32_t nData, const CString& strLine, TApiCommand& command,
                     CString& strReply);
  int32_t ApplySearchCache(int32_t nCode);
  CString Dispatch(uint32_t nClient, const CString& strLine, const TApiCommand& command);
  CString ReplyFriends(int32_t nCode);
  CString ReplyOwnStatus(int32_t nCode);
  CString ReplyAudioDevice(int32_t nType, const char* pszWord, CString strName);
  CString ReplyUserProperty(CString strHandle, int32_t nProperty);
  const CContact* LookUpContact(const CString& strHandle);
  CString PlaceCall(const CString& strTarget, bool bDirect);
  CString CallRequest(uint32_t nCallId, int32_t nValue);
  CString RunUiAction(const TApiCommand& command);
  CString ReplyHistory(const std::vector<TApiHistoryEntry>& entries);
  CString ReplyHistoryEntry(const TApiCommand& command);
  void FillHistoryColumns(const std::vector<TApiHistoryEntry>& entries);
  // Applies the one-second guard of YES and answer; true when the action may run.
  bool PassYesGuard();
  void Trace(const CString& strText);

  ITickSource& m_ticks;
  IDesktopApiHost* m_pHost = nullptr;
  std::function<void()> m_armSearchCacheTimer;

  CCriticalSection m_lock;  // guards the members up to m_strCurrentOutput
  int32_t m_nProtocol = 6;
  bool m_bSearchCacheValid = false;
  CString m_strCurrentInput;
  CString m_strCurrentOutput;

  int32_t m_nLastSearch = -1;
  CString m_strCachedFriends;
  std::vector<CContact> m_contacts;
  std::vector<CContact> m_ownProfile;
  std::vector<CContact> m_lookedUp;
  CString m_strLastUserHandle;
  int32_t m_nLastUserProperty = -1;
  CString m_strRequestedInput;
  CString m_strRequestedOutput;
  CString m_strLastDirectCallTo;
  uint32_t m_nLastYesTick = 0;
  bool m_bYesSeen = false;
  std::vector<CString> m_aHistory[5];  // other party, type, duration, end cause, start
};
