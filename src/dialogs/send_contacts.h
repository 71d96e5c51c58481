// Sending contacts to other users, without the dialog: the recipients split
// from the typed text, the row text of a contact, and the sending itself.
// Each recipient gets a session of kind 2; once it is up, the chosen
// contacts go out one message each, paced by a timer (not by sleeping on
// the UI thread), and the session is closed. However many notices say the
// session is up, each recipient's contacts go out once.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "signalling/message.h"

// The non-empty names between ";", blanks trimmed, in order.
std::vector<CString> SplitRecipients(const CString& strText);

// The text of a contact's row in the lists: "Display (user)", the user
// name alone, or the formatted name with the user name in parentheses
// when they differ.
CString SendContactsRowText(const CContact& contact);

// What sending needs of the kernel, the contact store and a timer.
class ISendContactsLink {
 public:
  virtual bool StartSession(const CString& strRecipient, int32_t& nId) = 0;
  virtual bool SendSessionMessage(int32_t nId, CVoipSignalingMessageV2& message) = 0;
  virtual void CloseSession(int32_t nId, int32_t nReason) = 0;
  // The contact of the user name (a user of the service first, then a phone
  // contact); false when the store no longer has it.
  virtual bool GetContact(const CString& strUserName, CContact& contact) = 0;
  // Starts (or restarts) the pacing timer; it calls OnPaceTimer.
  virtual void SetPaceTimer(uint32_t nDelayMs) = 0;
  virtual void KillPaceTimer() = 0;

 protected:
  ~ISendContactsLink() = default;
};

class CSendContactsSender {
 public:
  static constexpr uint32_t kPaceMs = 100;
  static constexpr int32_t kCloseReason = 1;

  struct TRecipient {
    CString strUserName;
    int32_t nSessionId = -1;
    bool bSent = false;              // its contacts went out (or are going)
    std::vector<CString> contacts;   // the user names still to send
  };

  explicit CSendContactsSender(ISendContactsLink& link) : m_link(link) {}

  // Starts a session to each recipient for the contacts (user names).
  void Send(const std::vector<CString>& recipients, const std::vector<CString>& contacts);
  // The recipient's session is up (codes 3, 4, 5): its contacts start going
  // out. False when the session is unknown or its contacts were sent.
  bool OnSessionUp(int32_t nSessionId);
  void OnSessionEnded(int32_t nSessionId);
  void OnPaceTimer();

  // The recipient of a session; null when none.
  const TRecipient* FindBySession(int32_t nSessionId) const;
  const std::vector<TRecipient>& Recipients() const { return m_recipients; }

 private:
  // Sends the next contact of the recipient; true when one went.
  bool SendNext(TRecipient& recipient);
  TRecipient* Find(int32_t nSessionId);

  ISendContactsLink& m_link;
  std::vector<TRecipient> m_recipients;
  // Recipients (by index) whose contacts are going out, in turn.
  std::vector<size_t> m_sending;
};
