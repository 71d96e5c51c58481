// CContactGroup: one contact group as the server reports it, and its
// mapping to the signalling element ContactGroupV1, which carries the type
// and the id as 16-bit numbers.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "signalling/ie_values.h"

class CContactGroup {
 public:
  CContactGroup() { Clear(); }
  CContactGroup(int32_t nId, int32_t nType, const CString& strName) : m_nId(nId), m_nType(nType), m_strName(strName) {}
  CContactGroup(const CContactGroup& other) = default;
  CContactGroup& operator=(const CContactGroup& other) = default;

  void Clear() {
    m_nId = 0;
    m_nType = 0;
    m_strName.Empty();
  }
  void Assign(const CContactGroup& other) { *this = other; }
  // Id, type and name; the name case-sensitively.
  bool operator==(const CContactGroup& other) const {
    return m_nId == other.m_nId && m_nType == other.m_nType && m_strName == other.m_strName;
  }

  int32_t m_nId;    // the key of the group store
  int32_t m_nType;
  CString m_strName;
};

// The element takes the low 16 bits of the type and the id.
void GroupToElement(const CContactGroup& group, Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1& element);
void GroupFromElement(const Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1& element, CContactGroup& group);
