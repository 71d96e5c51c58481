// The main window's message catalogue: every WM_APP + n it receives, with
// its sender and thread, its wParam and lParam, and who frees a heap payload.
// The numbers belong to the main window alone; other windows reuse them.
//
// A heap payload belongs to the main window from delivery on: the handler
// takes it into its owner on its first line (taken_payload.h), so every path
// out of the handler frees it, also when the message is ignored. A sender
// whose post fails frees what it posted (post_payload.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace MainWindowMessages {

// WM_APP.
constexpr uint32_t kAppBase = 0x8000;

// What lParam carries.
enum class EPayload : uint8_t {
  eValue,        // a value, or nothing
  eReceiverFrees,  // a heap object: the main window frees it
  eByCode,       // depends on wParam's code: the sender's payload table frees it
  eSenderKeeps,  // a record of the sender's, read during the call only
};

// ---- The notification-area icon and the update notice ------------------
// Sender: the shell, for the icon the main window added (UI thread).
// wParam: the icon's id (not used). lParam: the mouse message.
constexpr uint32_t kTrayIcon = kAppBase + 0;
// Sender: the update notice balloon (UI thread). wParam: the mouse message.
// lParam: 0.
constexpr uint32_t kUpdateNoticeClick = kAppBase + 1;
// Sender: the update-check thread (posted), or the main window's display
// timer (sent to itself). wParam, lParam: 0.
constexpr uint32_t kUpdateAvailable = kAppBase + 2;
// Sender: the kernel's threads, a call's other party got a name (posted).
// wParam: the call id. lParam: a heap CString, or 0; the main window frees it.
constexpr uint32_t kCallPartyName = kAppBase + 3;

// Sender: the desktop control API's server thread, asking the user about a
// program the API does not know yet (posted). wParam: 0. lParam: a heap
// CString with the program's executable path; the main window frees it.
constexpr uint32_t kApiPermissionQuestion = kAppBase + 4;

// ---- The kernel and its objects -------------------------------------------
// Sender: the kernel's threads (SendNotifyMessage). wParam: a code of
// EKernelNotification. lParam: by code, as KernelPayloadOf says; the main
// window frees it with DeleteKernelPayload (kernel/kernel_payloads.h).
constexpr uint32_t kKernel = kAppBase + 5;
// Sender: a call object, on the kernel's threads (posted). wParam: a code of
// ECallNotification. lParam: the call id, or by code a heap text or call;
// the main window frees it with DeleteCallPayload (calls/call_payloads.h).
constexpr uint32_t kCall = kAppBase + 6;
// Sender: a peer-to-peer session, on the transport's threads (posted).
// wParam: the session code. lParam: a heap session record with the message
// copy it holds; the main window frees both.
constexpr uint32_t kSession = kAppBase + 7;
// Sender: a call popup's button (UI thread, sent). wParam: not used.
// lParam: the popup's button record, which stays the popup's.
constexpr uint32_t kPopupButton = kAppBase + 8;
// Sender: the desktop control API's server thread (posted). wParam: the
// call id. lParam: the request, 1 to 9.
constexpr uint32_t kApiRequest = kAppBase + 9;
// Senders: the messenger reader, the other messenger's client and the mail
// program's reader, on their threads (posted). wParam: the result code.
// lParam: the reader's list of contacts, which stays the reader's.
constexpr uint32_t kMessengerContacts = kAppBase + 10;
constexpr uint32_t kSkypeContacts = kAppBase + 11;
// Sender: the kernel, a downloaded web configuration differs from the one
// before (SendNotifyMessage). wParam, lParam: 0.
constexpr uint32_t kWebConfigChanged = kAppBase + 12;
constexpr uint32_t kOutlookContacts = kAppBase + 13;
// Sender: the desktop control API (posted); taken before dispatch, it has no
// handler of the message map. wParam: a key code. lParam: passed on.
constexpr uint32_t kApiKeyPress = kAppBase + 14;
// Sender: the kernel's answer to an add-contact request that names the main
// window, also handed on by the add-contact dialog and the SMS page (posted).
// wParam: the request id and answer flag. lParam: the reply copy, or 0; the
// main window frees it.
constexpr uint32_t kAddContactResult = kAppBase + 15;
// Sender: the sound player of the dialling tones, when they end (posted).
// wParam: the device id. lParam: 0.
constexpr uint32_t kDialTonesDone = kAppBase + 16;
// Sender: the contact file worker's threads (posted). wParam: the event
// 1 to 5, or the kernel's answer to one of its requests. lParam: by event
// 0, the worker's contact list (the worker's), a heap text or a reply copy
// (both freed by the main window).
constexpr uint32_t kContactFile = kAppBase + 17;
// Sender: a click-to-call object, on the kernel's threads (posted). wParam:
// a code of CClick2Call. lParam: the id, or by code a heap text; the main
// window frees it with DeleteClick2CallPayload (calls/call_payloads.h).
constexpr uint32_t kClick2Call = kAppBase + 18;
// Sender: whoever changed a contact's data (posted). wParam: passed on to
// the chat windows. lParam: a heap CString with the user name; the main
// window frees it.
constexpr uint32_t kContactChanged = kAppBase + 19;
// Sender: the desktop control API's server thread, for work that must run
// on the main window's thread (sent with a time-out). wParam: 0. lParam: a
// heap holder of the work; the main window frees it, also when the sender
// stopped waiting.
constexpr uint32_t kApiUiCall = kAppBase + 20;
// Sender: the logon notice popup (UI thread). wParam: 0 to log on again.
// lParam: 0.
constexpr uint32_t kRelogonRequest = kAppBase + 22;
// Sender: the mail program's contact module, on its thread
// (SendNotifyMessage). wParam: 0. lParam: a heap contact event; the main
// window frees it.
constexpr uint32_t kOutlookContactEvent = kAppBase + 23;
// Sender: the version request thread (posted). wParam: 0. lParam: a heap
// TCodeText answer; the main window frees it.
constexpr uint32_t kVersionAnswer = kAppBase + 24;
// Sender: the kernel's answer to the charge-information request (posted).
// wParam: the request id (high word), 0 answer or 1 time-out (low word).
// lParam: the reply, or 0; the main window frees it.
constexpr uint32_t kChargeInfoAnswer = kAppBase + 25;
// Sender: the display-picture download (posted). wParam: 1 when the picture
// arrived. lParam: a heap CString with the user name; the main window frees
// it.
constexpr uint32_t kDisplayPictureArrived = kAppBase + 26;
// Sender: the main window itself and the calls' endings (posted): an offer
// of the caller-ID verification. wParam: the offer's kind. lParam: a value.
constexpr uint32_t kVerificationOffer = kAppBase + 28;
// Sender: the main window itself at start (posted), so that the logon
// dialog opens over the shown window. wParam, lParam: 0.
constexpr uint32_t kStartLogon = kAppBase + 29;
// Sender: the WAN quality test's thread (posted), when a test finished with
// results. wParam: the best WAN's number. lParam: 0.
constexpr uint32_t kWanTestFinished = kAppBase + 30;

// The numbers no one sends the main window. The verification wizard's
// pages take their answers from the kernel themselves, so none come
// through the window (+21).
constexpr uint32_t kUnused[] = {kAppBase + 21, kAppBase + 27};

struct TMessage {
  uint32_t nNumber;
  const char* pszName;
  EPayload ePayload;
};

// Every message above, for tests and for naming a number in a report.
constexpr TMessage kCatalogue[] = {
    {kTrayIcon, "TrayIcon", EPayload::eValue},
    {kUpdateNoticeClick, "UpdateNoticeClick", EPayload::eValue},
    {kUpdateAvailable, "UpdateAvailable", EPayload::eValue},
    {kCallPartyName, "CallPartyName", EPayload::eReceiverFrees},
    {kApiPermissionQuestion, "ApiPermissionQuestion", EPayload::eReceiverFrees},
    {kKernel, "Kernel", EPayload::eByCode},
    {kCall, "Call", EPayload::eByCode},
    {kSession, "Session", EPayload::eReceiverFrees},
    {kPopupButton, "PopupButton", EPayload::eSenderKeeps},
    {kApiRequest, "ApiRequest", EPayload::eValue},
    {kMessengerContacts, "MessengerContacts", EPayload::eSenderKeeps},
    {kSkypeContacts, "SkypeContacts", EPayload::eSenderKeeps},
    {kWebConfigChanged, "WebConfigChanged", EPayload::eValue},
    {kOutlookContacts, "OutlookContacts", EPayload::eSenderKeeps},
    {kApiKeyPress, "ApiKeyPress", EPayload::eValue},
    {kAddContactResult, "AddContactResult", EPayload::eReceiverFrees},
    {kDialTonesDone, "DialTonesDone", EPayload::eValue},
    {kContactFile, "ContactFile", EPayload::eByCode},
    {kClick2Call, "Click2Call", EPayload::eByCode},
    {kContactChanged, "ContactChanged", EPayload::eReceiverFrees},
    {kApiUiCall, "ApiUiCall", EPayload::eReceiverFrees},
    {kRelogonRequest, "RelogonRequest", EPayload::eValue},
    {kOutlookContactEvent, "OutlookContactEvent", EPayload::eReceiverFrees},
    {kVersionAnswer, "VersionAnswer", EPayload::eReceiverFrees},
    {kChargeInfoAnswer, "ChargeInfoAnswer", EPayload::eReceiverFrees},
    {kDisplayPictureArrived, "DisplayPictureArrived", EPayload::eReceiverFrees},
    {kVerificationOffer, "VerificationOffer", EPayload::eValue},
    {kStartLogon, "StartLogon", EPayload::eValue},
    {kWanTestFinished, "WanTestFinished", EPayload::eValue},
};

// The catalogue's entry of a number; null for a number it does not hold.
constexpr const TMessage* Find(uint32_t nNumber) {
  for (const TMessage& message : kCatalogue)
    if (message.nNumber == nNumber) return &message;
  return nullptr;
}

namespace Checks {
constexpr bool NumbersAreDistinct() {
  for (size_t i = 0; i < sizeof(kCatalogue) / sizeof(kCatalogue[0]); ++i)
    for (size_t j = i + 1; j < sizeof(kCatalogue) / sizeof(kCatalogue[0]); ++j)
      if (kCatalogue[i].nNumber == kCatalogue[j].nNumber) return false;
  return true;
}
constexpr bool UnusedAreFree() {
  for (uint32_t nNumber : kUnused)
    if (Find(nNumber)) return false;
  return true;
}
}  // namespace Checks

static_assert(Checks::NumbersAreDistinct(), "two messages of the main window share a number");
static_assert(Checks::UnusedAreFree(), "a number the main window leaves unused is in the catalogue");
// The kernel's tests and the calls' stand-ins post these numbers as written.
static_assert(kKernel == 0x8005 && kCall == 0x8006 && kSession == 0x8007 && kClick2Call == 0x8012 &&
                  kWebConfigChanged == 0x800C,
              "the kernel's and the calls' test windows use these numbers");

}  // namespace MainWindowMessages
