// The records the kernel hands to the windows and keeps for them: a
// contact's presence and contact changes (heap objects the main window
// deletes), and the account request that answers one dialog.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "kernel/contact.h"
#include "kernel/kernel_services.h"

// Notification 7: a contact's presence changed.
struct TPresenceChange {
  CString strUserName;
  int32_t nKind = 0;
  int32_t nOldStatus = 0;  // EUserStatus
  int32_t nNewStatus = 0;
  bool bFlag = false;      // UserstatusV2's flag
};

// Notification 9: a contact was changed (and perhaps renamed).
struct TContactChange {
  CString strNewUserName;
  CString strOldUserName;
  CContact contact;
};

// The account requests (registration, password change, e-mail change, mail
// request) answer one dialog; a later request replaces an earlier one's
// window and message.
struct TAccountRequestState {
  bool bContactListChanged = false;
  bool bGroupListChanged = false;
  bool bPasswordChangePending = false;
  bool bEmailChangePending = false;
  bool bMailRequestPending = false;
  TWindowHandle hWindow = nullptr;
  uint32_t nMessage = 0;

  // One of the pending flags is raised; the answer goes to the window.
  void Await(bool& bPending, TWindowHandle hAnswerWindow, uint32_t nAnswerMessage) {
    bPending = true;
    hWindow = hAnswerWindow;
    nMessage = nAnswerMessage;
  }

  // Sends the dialog, when it exists and is visible, a heap copy of the
  // reply with wparam 0; the copy is deleted when it cannot be sent.
  void Answer(IKernelWindows& windows, const CVoipSignalingMessageV2& reply);
};
