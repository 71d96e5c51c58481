// CServerMessageRouter: the main window's part that takes the server's
// messages about the user's messages to where they belong in the history:
// a text message the server kept for the user becomes a queued message of
// the history, and the reply to an SMS and its later delivery notification
// reach the SMS that the history store finds by its GUID. Every queued
// message is acknowledged to the server; the history is saved after each
// change.
//
// It runs on the thread of the window the kernel reports to (the history
// store's thread); the SMS take the kernel lock themselves.
#pragma once

#include <cstdint>
#include <memory>

#include "afx/afxstr.h"
#include "signalling/message.h"

class CKernel;
class CSmsMessage;
namespace Zel::Calls {
class ICalendarClock;
}

class CServerMessageRouter {
 public:
  // The kinds of queued message (QueuedMessageV2's kind).
  enum EQueuedKind : uint32_t { eQueuedText = 1, eQueuedSmsReport = 3 };

  // The clock dates the queued text messages.
  CServerMessageRouter(CKernel& kernel, Zel::Calls::ICalendarClock& clock) : m_kernel(kernel), m_clock(clock) {}

  // Sends the SMS and adds it to the kernel's history store, which owns it
  // from then on; null (and the SMS deleted) when it could not be sent.
  CSmsMessage* SendSms(std::unique_ptr<CSmsMessage> pSms);

  // The kernel's notifications 24 (a queued message) and 25 (the reply to
  // an SMS); true when the code is one of them. The payload stays the
  // caller's, who releases it as for every code. ppSms, when given, gets
  // the SMS that a reply or a delivery report reached (null when none did),
  // whose state may have changed.
  bool OnKernelNotification(int32_t nCode, const CVoipSignalingMessageV2* pMessage, CSmsMessage** ppSms = nullptr);

  // A queued message that carries an SMS delivery report (QueuedMessageV2
  // with the SMS's GUID as its text, BinaryDataV1 with the report's XML):
  // the report is handed to that SMS. Gives the GUID (when there is one)
  // and the SMS (null when none of the history has it).
  CSmsMessage* ApplySmsDeliveryNotification(const CVoipSignalingMessageV2& message, CString* pGuid);

 private:
  CSmsMessage* OnQueuedMessage(const CVoipSignalingMessageV2& message);
  CSmsMessage* OnSmsReply(const CVoipSignalingMessageV2& message);
  CSmsMessage* FindSms(const CString& strGuid);

  CKernel& m_kernel;
  Zel::Calls::ICalendarClock& m_clock;
};
