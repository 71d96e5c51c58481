// The text form of a message for the log, and the name and amount texts of
// single values.
//
// Every message the program sends or receives is logged, and logs leave the
// machine inside error reports; so the dump names no value at all (no
// password, key, identifier or verification code can reach it): one empty
// line stands for each element the message holds. The one-line outline names
// the message type and its elements, again without their values.
#include <cinttypes>

#include "signalling/ie_table.h"
#include "signalling/message.h"

using namespace Zel::Ng::Signalling;

namespace {

// The text of one element's line: empty for every element.
CString FormatIEValue(const TIeEntry&, const CVoipSignalingMessageV2&) { return CString(); }
CString FormatIEValue(const CVoipSignalingMessageV2::IEUnknown&) { return CString(); }

const char* const kTimeUnitNames[] = {"Unspecified", "NanoSeconds", "Milliseconds", "Seconds", "Minutes", "Hours"};
const char* const kContactTypeNames[] = {"Unspecified", "Home", "Office", "Mobile", "Voip", "Fax"};
const char* const kGenderNames[] = {"Unspecified", "Male", "Female"};

template <size_t N>
CString NameOf(const char* const (&apszNames)[N], uint32_t nValue) {
  return CString(nValue < N ? apszNames[nValue] : "Unknown");
}

}  // namespace

CString CVoipSignalingMessageV2::Dump(const CVoipSignalingMessageV2& message) {
  CString strDump;
  const TIeEntry* pEntries = IeEntries();
  for (uint32_t i = 0, n = IeEntryCount(); i < n; ++i) {
    const auto eType = static_cast<EIeType>(pEntries[i].nType);
    if (message.IsPresent(eType)) {
      strDump += FormatIEValue(pEntries[i], message);
      strDump += '\n';
    }
    if (message.IsListPresent(eType)) {
      strDump += FormatIEValue(pEntries[i], message);
      strDump += '\n';
    }
  }
  for (const auto& unknown : message.m_lstUnknown) {
    strDump += FormatIEValue(unknown);
    strDump += '\n';
  }
  return strDump;
}

CString CVoipSignalingMessageV2::ToString() const { return Dump(*this); }

CString CVoipSignalingMessageV2::Outline(const CVoipSignalingMessageV2& message) {
  // The type and the elements' names fit one log line and carry no value.
  CString strOutline;
  strOutline.Format("type %d:", int(message.m_ieHeaderV2.nMessageType));
  const TIeEntry* pEntries = IeEntries();
  for (uint32_t i = 0, n = IeEntryCount(); i < n; ++i) {
    const auto eType = static_cast<EIeType>(pEntries[i].nType);
    if (eType == eHeaderV2) continue;
    if (message.IsPresent(eType) || message.IsListPresent(eType)) strOutline += " " + GetIETypeName(eType);
  }
  for (const auto& unknown : message.m_lstUnknown) strOutline.AppendFormat(" IE%u", unsigned(unknown.nType));
  return strOutline;
}

CString CVoipSignalingMessageV2::GetErrorName(uint32_t) { return CString("Unknown"); }

CString CVoipSignalingMessageV2::GetIETypeName(uint32_t nType) {
  switch (nType) {
    case eHeaderV1:
      return CString("HeaderV1");
    case eEndOfMessage:
      return CString("EndOfMessage");
    case eAlternativeChargeInfoV1:
      return CString("AlternativeChargeInfoV1");
  }
  const TIeEntry* pEntry = FindIeEntry(nType);
  return CString(pEntry && pEntry->pszName ? pEntry->pszName : "unknown");
}

// The stored amount has the opposite sign of the credit shown. The whole
// part is a 32-bit integer printed signed, as the balance texts of every
// other writer are: an amount beyond it wraps.
CString CVoipSignalingMessageV2::FormatBalance(const IEBalanceV4& balance, bool bWithAmount) {
  if (!bWithAmount) return CString();
  const int64_t llStored = balance.llBalance;
  const bool bNegative = llStored > 0;
  const uint64_t nMagnitude = llStored < 0 ? uint64_t(-(llStored + 1)) + 1 : uint64_t(llStored);
  const int32_t nWhole = static_cast<int32_t>(static_cast<uint32_t>(nMagnitude / 100000));
  CString strText;
  strText.Format("%s%d.%02u", bNegative ? "-" : "", nWhole, static_cast<unsigned>((nMagnitude / 1000) % 100));
  return strText;
}

CString CVoipSignalingMessageV2::GetTimeUnitName(uint32_t nUnit) { return NameOf(kTimeUnitNames, nUnit); }

CString CVoipSignalingMessageV2::FormatInterval(uint32_t nUnit, int32_t nValue, bool bPlain) {
  CString strText;
  if (bPlain)
    strText.Format("%d", nValue);
  else
    strText.Format("%d %s (%d)", nValue, GetTimeUnitName(nUnit).GetString(), static_cast<int32_t>(nUnit));
  return strText;
}

CString CVoipSignalingMessageV2::GetContactTypeName(uint32_t nType) { return NameOf(kContactTypeNames, nType); }

CString CVoipSignalingMessageV2::GetGenderName(uint32_t nGender) { return NameOf(kGenderNames, nGender); }
