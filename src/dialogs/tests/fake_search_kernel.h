// A kernel that records the searches and add requests of the search and
// add-contact dialogs, and the replies the tests send them.
#pragma once

#include <windows.h>

#include <vector>

#include "dialogs/add_contact_dlg.h"
#include "signalling/message.h"

namespace dialogstest {

// Searches and add requests draw their ids from one counter that starts at 40 and is raised before
// use, so the first request gets 41.
class CFakeSearchKernel final : public IAddContactKernel {
 public:
  bool IsLoggedOn() override { return bLoggedOn; }
  bool SearchUsers(HWND, UINT, uint32_t& nRequestId,
                   const Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2& info) override {
    requests.push_back(info);
    // A refused search is still recorded, but it gets no id and leaves the pending flag as it was.
    if (!bStarts) return false;
    nRequestId = ++nLastId;
    pending = true;
    return true;
  }
  bool CancelRequest(uint32_t) override {
    ++nCancels;
    // One flag serves all ids, so a cancel of any id ends the pending state.
    pending = false;
    return true;
  }
  bool IsRequestPending(uint32_t) override { return pending; }
  bool AddContact(HWND, UINT, uint32_t& nRequestId, const CContact& contact) override {
    added.push_back(contact);
    nRequestId = ++nLastId;
    // The contact is recorded and the id handed out even when the result is false.
    return bLoggedOn;
  }

  bool bLoggedOn = true;
  bool bStarts = true;
  bool pending = false;
  uint32_t nLastId = 40;
  int nCancels = 0;
  std::vector<Zel::Ng::Signalling::TSignalingValues::IESearchInfoV2> requests;
  std::vector<CContact> added;
};

// With no users the message carries just the result code, which the dialog tests use to end a
// search.
inline CVoipSignalingMessageV2* Reply(std::vector<const char*> users, int nResult = 1) {
  auto* pReply = new CVoipSignalingMessageV2;
  pReply->m_ieResultV1.nCode = uint32_t(nResult);
  pReply->SetPresent(CVoipSignalingMessageV2::eResultV1);
  for (const char* pszUser : users) {
    Zel::Ng::Signalling::TSignalingValues::IEUserInfoV2 user;
    user.strUserName = pszUser;
    pReply->AddUserInfo(user);
  }
  return pReply;
}

}  // namespace dialogstest
