/*
 * Lets a set of calls be asked and driven as if it were one. A group keeps only call ids and looks
 * the calls up through the kernel each time, so a call that has gone is passed over. Commands run
 * through ForEach and reach the members found; most questions run through First and stop at the
 * first member that answers true. The table below hands out group ids and deletes a group when it
 * is removed.
 */
#include "calls/call_group.h"

#include <algorithm>

#include "calls/call.h"

// Walks the live id list, so the action must not add or remove members; the hang-up methods loop
// over a copy for that reason.
template <class TAction>
void CCallGroup::ForEach(TAction action) {
  for (uint32_t nId : m_callIds)
    if (CCall* pCall = m_pKernel->FindCall(int32_t(nId))) action(*pCall);
}

// Members after the first true answer are not asked. An empty group, or one whose calls are all
// gone, gives false.
template <class TQuery>
bool CCallGroup::First(TQuery query) {
  for (uint32_t nId : m_callIds)
    if (CCall* pCall = m_pKernel->FindCall(int32_t(nId)))
      if (query(*pCall)) return true;
  return false;
}

// With the ids 5, 7, 5, removing 5 leaves 7, returns 1 and sets bEmpty to false.
int32_t CCallGroup::RemoveCall(uint32_t nCallId, bool& bEmpty) {
  m_callIds.erase(std::remove(m_callIds.begin(), m_callIds.end(), nCallId), m_callIds.end());
  bEmpty = m_callIds.empty();
  return int32_t(m_callIds.size());
}

// The result tells whether the group is now empty, not whether the id was found.
bool CCallGroup::RemoveCall(int32_t nCallId) {
  bool bEmpty = false;
  RemoveCall(uint32_t(nCallId), bEmpty);
  return bEmpty;
}

void CCallGroup::HangupOthers(int32_t nCallId) {
  // A hang-up may reach back into the group: work on a copy of the ids.
  const std::vector<uint32_t> ids = m_callIds;
  for (uint32_t nId : ids)
    if (int32_t(nId) != nCallId)
      m_pKernel->HangupCall(int32_t(nId), "Forwarded call was answered", 31, 8000);
}

void CCallGroup::Hangup(int32_t nCause, const CString& strText) {
  const std::vector<uint32_t> ids = m_callIds;
  for (uint32_t nId : ids) m_pKernel->HangupCall(int32_t(nId), strText, nCause, 8000);
}

CString CCallGroup::GetConnectionInfoText() {
  CCall* pBest = nullptr;
  ForEach([&pBest](CCall& call) {
    // Starting from 0 leaves out calls in state 0, and the strict comparison keeps the earlier of
    // two equals: states 0, 3, 3 pick the second call.
    if (call.GetState() > (pBest ? pBest->GetState() : 0)) pBest = &call;
  });
  return pBest ? pBest->GetConnectionInfoText() : CString();
}

void CCallGroup::GetDateText(CString& strText, bool bTimeOnly) {
  First([&](CCall& call) {
    call.GetDateText(strText, bTimeOnly);
    // Returning true ends the search at the first call found; with none, strText keeps its old
    // value.
    return true;
  });
}

CString CCallGroup::GetDateText(int32_t nWhich) {
  CString strText;
  GetDateText(strText, nWhich != 0);
  return strText;
}

// Gives 0 when no member can be found.
int64_t CCallGroup::GetStartTime() {
  int64_t nTime = 0;
  First([&](CCall& call) {
    nTime = call.GetStartTime();
    return true;
  });
  return nTime;
}

bool CCallGroup::GetDurationText(CString& strText) {
  return First([&](CCall& call) { return call.GetDurationText(strText); });
}

CString CCallGroup::GetDurationText() {
  CString strText;
  GetDurationText(strText);
  return strText;
}

CString CCallGroup::GetChargeText() {
  CString strText;
  GetChargeText(strText);
  return strText;
}

bool CCallGroup::GetChargeText(CString& strText) {
  return First([&](CCall& call) { return call.GetChargeText(strText); });
}

bool CCallGroup::GetLevels(float afLevels[4]) {
  return First([&](CCall& call) { return call.GetLevels(afLevels); });
}

bool CCallGroup::IsActive() {
  return First([](CCall& call) { return call.IsActive(); });
}

bool CCallGroup::IsEstablished() {
  return First([](CCall& call) { return call.IsEstablished(); });
}

// One held member is enough, even if others are not on hold.
bool CCallGroup::IsOnHold() {
  return First([](CCall& call) { return call.IsOnHold(); });
}

bool CCallGroup::IsRinging() {
  return First([](CCall& call) { return call.IsRinging(); });
}

bool CCallGroup::IsRinging(int32_t& nDirection) {
  return First([&](CCall& call) { return call.IsRinging(nDirection); });
}

bool CCallGroup::IsSettingUp(int32_t& nDirection) {
  return First([&](CCall& call) { return call.IsSettingUp(nDirection); });
}

bool CCallGroup::GetOtherPartyName(CString& strName) {
  return First([&](CCall& call) {
    // Kept in a local so that strName is unchanged when no member has a name.
    const CString strOther = call.GetOtherPartyName();
    if (strOther.IsEmpty()) return false;
    strName = strOther;
    return true;
  });
}

// The name stands in for the number too, and the result is true even for a group without members.
bool CCallGroup::GetNumberAndName(CString& strNumber, CString& strName) {
  strNumber = m_strName;
  strName = m_strName;
  return true;
}

void CCallGroup::Hold(bool bHold, int32_t nToggle) {
  ForEach([=](CCall& call) { call.Hold(bHold, nToggle); });
}

bool CCallGroup::InsertTone(int32_t nTone) {
  ForEach([=](CCall& call) { call.InsertTone(nTone); });
  // True if the group has any id, even one whose call is gone; it does not tell whether a tone was
  // played.
  return !m_callIds.empty();
}

void CCallGroup::SetWaveTrace(bool bOn) {
  ForEach([=](CCall& call) { call.SetWaveTrace(bOn); });
}

void CCallGroupTable::Insert(CCallGroup* pGroup) {
  // The id must be set before the insertion because it is the key; the first group gets 65, the
  // next 66. It must not change afterwards, as Remove uses it to find the entry.
  pGroup->SetId(m_nNextId++);
  m_groups.AddTail(TMemDbsDword(pGroup->GetId()), pGroup);
}

CCallGroup* CCallGroupTable::Find(int32_t nId) {
  void* pGroup = nullptr;
  return m_groups.Find(TMemDbsDword(nId), pGroup) ? static_cast<CCallGroup*>(pGroup) : nullptr;
}

void CCallGroupTable::Remove(int32_t nId) {
  if (CCallGroup* pGroup = Find(nId)) Remove(pGroup);
}

void CCallGroupTable::Remove(CCallGroup* pGroup) {
  // The key is read from the group, so the entry goes before the delete. The caller's pointer is
  // dead after this call, and the group must have been made with new.
  m_groups.Delete(TMemDbsDword(pGroup->GetId()));
  delete pGroup;
}
