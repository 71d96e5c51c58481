/*
 * Copies a contact group to and from its signalling element; an id of 65537 goes out as 1, so a
 * round trip loses the upper half.
 */
#include "kernel/contact_group.h"

void GroupToElement(const CContactGroup& group, Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1& element) {
  element.nType = uint16_t(uint32_t(group.m_nType) & 0xFFFF);
  element.nId = uint16_t(uint32_t(group.m_nId) & 0xFFFF);
  element.strName = group.m_strName;
}

void GroupFromElement(const Zel::Ng::Signalling::TSignalingValues::IEContactGroupV1& element, CContactGroup& group) {
  group.m_nId = element.nId;
  group.m_nType = element.nType;
  group.m_strName = element.strName;
}
