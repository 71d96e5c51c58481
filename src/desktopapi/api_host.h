// What the desktop API asks of the program around it. The main window
// implements these interfaces and hands them to the server; the server
// never reaches the contacts, the calls or the windows in any other way.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "kernel/contact.h"

// One entry of the call history as the API reports it.
struct TApiHistoryEntry {
  CString strOtherParty;  // the display name of the other party
  int32_t nCallType = 0;  // the history's call type (CallTypeName)
  CString strDuration;    // "hh:mm:ss"
  CString strEndCause;    // the end cause as text
  CString strStartTime;   // the start as the history writes dates
};

// Called on the server's window thread (the own-profile request also on its
// timer thread). An implementation takes the kernel lock itself where it
// reads shared state and touches windows only by posting to them.
class IDesktopApiHost {
 public:
  // A trace line of the API; written only when API tracing is switched on.
  virtual void ApiLog(const CString& strText) = 0;
  // Mode 0: the own profile (one record). Mode 1: every contact in store
  // order; false when there is none. Mode 2: the contact whose user name is
  // strName, or no record; true either way.
  virtual bool ApiGetContacts(int32_t nMode, std::vector<CContact>& contacts, const CString& strName) = 0;
  // The call history, oldest first.
  virtual bool ApiGetCallHistory(std::vector<TApiHistoryEntry>& entries) = 0;
  // Even types read a device name into strName, odd types set it from
  // strName: 0/1 the speaker-phone output, 2/3 the speaker-phone input, 4/5
  // the output, 6/7 the input.
  virtual bool ApiAudioDevice(int32_t nType, CString& strName) = 0;
  // Starts a call to strTarget (mode 1: a contact, described by the last two
  // arguments; 0: anything else) and gives its id; false when no call started.
  virtual bool ApiStartCall(int32_t nMode, const CString& strTarget, uint32_t& nCallId, bool bDirect,
                            const CString& strContactName, int32_t nContactKind) = 0;
  // Posts a request (EApiRequest) about a call to the main window's thread,
  // which answers through the server's notifications.
  virtual bool ApiPostRequest(uint32_t nCallId, int32_t nRequest) = 0;
  // Runs one action of the main window (0 to 36); strOut carries data back.
  virtual bool ApiUiAction(int32_t nAction, const CString& strArgument, CString& strOut) = 0;

 protected:
  ~IDesktopApiHost() = default;
};

// What the user answered when asked whether a program may drive the client.
enum EApiPermission : int32_t {
  eApiPermissionUnknown = 0,  // not asked yet
  eApiPermissionAsking = 1,   // asked, no answer yet
  eApiPermissionOnce = 2,     // allowed until the program ends
  eApiPermissionAlways = 3,   // allowed, and remembered across runs
  eApiPermissionDenied = 4,   // refused until the program ends
};

// Asks the user about a program the API does not know yet. Called on the
// server's window thread, it must not block: the main window shows its
// question on its own thread and gives the answer with
// CVoipApiServer::AnswerPermission, from any thread.
class IApiPermissionPrompt {
 public:
  virtual void AskApiPermission(const CString& strExecutablePath) = 0;

 protected:
  ~IApiPermissionPrompt() = default;
};

// Where the "always" answers are kept across runs, by executable path.
class IApiPermissionStore {
 public:
  virtual bool IsAlwaysAllowed(const CString& strExecutablePath) = 0;
  virtual void SetAlwaysAllowed(const CString& strExecutablePath) = 0;

 protected:
  ~IApiPermissionStore() = default;
};
