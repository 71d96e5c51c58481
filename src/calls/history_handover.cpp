#include "calls/history_handover.h"

#include <memory>

#include "calls/call.h"
#include "calls/click2call.h"
#include "kernel/kernel.h"

void CHistoryHandover::OnLoggedOn(const CString& strUserName) {
  CHistoryStore& store = m_kernel.GetHistoryStore();
  store.Clear(false);
  store.SetUserName(strUserName);
  store.LoadUserHistory();
}

bool CHistoryHandover::OnCallNotification(int32_t nCode, intptr_t lParam) {
  CHistoryStore& store = m_kernel.GetHistoryStore();
  if (nCode == eCallCodeToHistory) {
    // The call still exists: it is deleted only after its clean-up code.
    std::unique_ptr<IHistoryCall> pRecord(m_objects.CreateCall());
    if (m_kernel.CopyCallRecord(int32_t(lParam), *pRecord)) store.AddCall(pRecord.release());
    return true;
  }
  if (nCode == eCallCodeToHistoryCopy) {
    if (lParam != 0) store.AddCall(reinterpret_cast<CCall*>(lParam));
    return true;
  }
  return false;
}

bool CHistoryHandover::OnClick2CallNotification(int32_t nCode, intptr_t lParam) {
  if (nCode != CClick2Call::eCodeToHistory) return false;
  std::unique_ptr<IHistoryClick2Call> pRecord(m_objects.CreateClick2Call());
  if (m_kernel.CopyClick2Call(int32_t(lParam), *pRecord)) m_kernel.GetHistoryStore().AddClick2Call(pRecord.release());
  return true;
}
