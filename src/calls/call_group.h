// CCallGroup: calls that the user sees and drives as one call. A call to
// another user that the callee forwards becomes a group named after the
// callee; the forwarded call (converted to the forwarding number) and one
// call for each further destination ring at once, the first to be
// answered wins and the others are ended. The group answers the kernel's
// id-based operations by asking its member calls.
//
// CCallGroupTable: the kernel's groups by id; ids start at 65, above every
// channel id, and are not reused while the table lives.
//
// The kernel holds its lock around every operation; none locks by itself.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/afxstr.h"
#include "calls/call_services.h"
#include "kernel/signaling_objects.h"
#include "tables/tableinstances.h"

class CCallGroup : public IKernelCallGroup {
 public:
  CCallGroup(ICallKernel* pKernel, const CString& strName) : m_pKernel(pKernel), m_strName(strName) {}
  CCallGroup(const CCallGroup&) = delete;
  CCallGroup& operator=(const CCallGroup&) = delete;

  int32_t GetId() override { return m_nId; }
  void SetId(int32_t nId) { m_nId = nId; }
  const CString& GetName() const { return m_strName; }
  const std::vector<uint32_t>& GetCallIds() const { return m_callIds; }

  void AddCall(uint32_t nCallId) { m_callIds.push_back(nCallId); }
  // Removes every entry of the id; the members left, bEmpty when none is.
  int32_t RemoveCall(uint32_t nCallId, bool& bEmpty);
  bool RemoveCall(int32_t nCallId) override;
  // Ends every member but the given one: another line answered.
  void HangupOthers(int32_t nCallId);
  // Ends every member with the cause.
  void Hangup(int32_t nCause, const CString& strText) override;

  // The member with the highest state above Null (the first of equals).
  CString GetConnectionInfoText();
  CString GetStateText() override { return GetConnectionInfoText(); }
  // The first member's answer, whatever it is.
  void GetDateText(CString& strText, bool bTimeOnly);
  CString GetDateText(int32_t nWhich) override;
  int64_t GetStartTime() override;
  // The first member whose answer is true.
  bool GetDurationText(CString& strText);
  CString GetDurationText() override;
  bool GetChargeText(CString& strText);
  CString GetChargeText() override;
  bool GetLevels(float afLevels[4]) override;
  bool IsActive() override;
  bool IsEstablished() override;
  bool IsOnHold() override;
  bool IsRinging();
  bool IsRinging(int32_t& nDirection) override;
  bool IsSettingUp(int32_t& nDirection) override;
  // The first member's other party name that is not empty.
  bool GetOtherPartyName(CString& strName);
  bool GetPeerUserName(CString& strName) override { return GetOtherPartyName(strName); }
  // The group shows as its name.
  CString GetDisplayName() override { return m_strName; }
  bool GetNumberAndName(CString& strNumber, CString& strName) override;
  // Every member.
  void Hold(bool bHold, int32_t nToggle) override;
  bool InsertTone(int32_t nTone) override;
  void SetWaveTrace(bool bOn) override;

 private:
  template <class TAction>
  void ForEach(TAction action);
  template <class TQuery>
  bool First(TQuery query);

  ICallKernel* m_pKernel;
  int32_t m_nId = -1;
  CString m_strName;
  std::vector<uint32_t> m_callIds;
};

class CCallGroupTable : public IKernelCallGroupTable {
 public:
  static constexpr int32_t kFirstGroupId = 65;

  CCallGroupTable() = default;
  CCallGroupTable(const CCallGroupTable&) = delete;
  CCallGroupTable& operator=(const CCallGroupTable&) = delete;
  // The groups themselves belong to whoever removes them.
  ~CCallGroupTable() override = default;

  // The group gets the next id.
  void Insert(CCallGroup* pGroup);
  CCallGroup* Find(int32_t nId) override;
  // Takes the group out of the table and deletes it.
  void Remove(CCallGroup* pGroup);
  void Remove(int32_t nId) override;

 private:
  int32_t m_nNextId = kFirstGroupId;
  Zel::Tables::CDwordPtrTable m_groups;
};
