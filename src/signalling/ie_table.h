// The descriptor table of the information elements, generated from the
// catalogue in ie_list.h: one entry per element with its number, name,
// traits, version partner and the size, write, read and copy operations
// built from its value record's field list. Internal to the signalling codec.
#pragma once

#include <cstdint>

#include "signalling/message.h"
#include "signalling/wire.h"

namespace Zel::Ng::Signalling {

enum EIeTraits : uint8_t {
  kIeCompanion = 1,   // written only right after its newer version
  kIeOlderNext = 2,   // the derived older version goes out right after this one
  kIeFillAtIe = 4,    // a received older version alone fills this one at once
  kIeAllInList = 8,   // every received occurrence goes to the list
  kIeUnnamed = 16,    // no name in GetIETypeName
  kIeList = 32,       // may repeat: a member and a list
  kIeFillAfterCheck = 64,  // a received older version alone fills this one after the check
};

struct TIeEntry {
  uint16_t nType;
  uint8_t fTraits;
  uint16_t nOlder;  // the older version derived from this one, 0 for none
  const char* pszName;
  // Bytes this entry puts on the wire (type and length included): the
  // member when present, each list element when the list is present.
  // Cuts the member's texts as the writer will.
  uint64_t (*pfnEncodedSize)(CVoipSignalingMessageV2& m);
  bool (*pfnWrite)(CVoipSignalingMessageV2& m, CWireWriter& w);
  // Reads one received value at the cursor into the member or the list and
  // sets the flag; false on a read error (the code is in the message).
  bool (*pfnRead)(CVoipSignalingMessageV2& m, CWireReader& r);
  // Copies the value (and list) when the source has it.
  void (*pfnCopy)(CVoipSignalingMessageV2& to, const CVoipSignalingMessageV2& from);
  void (*pfnDeriveOlder)(CVoipSignalingMessageV2& m);  // pairs only
  // Pairs: fills the newer member from the older member (when the pair has
  // a filling rule), leaving the flags alone.
  void (*pfnFillFromOlder)(CVoipSignalingMessageV2& m);
  uint64_t (*pfnDerivedOlderSize)(CVoipSignalingMessageV2& m);  // pairs only
};

// The entries in writing order.
const TIeEntry* IeEntries();
uint32_t IeEntryCount();
// The entry of an element number, or null for a number with no member.
const TIeEntry* FindIeEntry(uint32_t nType);
// The place of an element number in the writing order, -1 for none.
int32_t IeEntryIndex(uint32_t nType);
// For an older version, the entry of the newer one it stands in for.
const TIeEntry* FindNewerEntry(uint32_t nOlderType);
// After the mandatory-element check of a decoded message: the newer
// versions marked kIeFillAfterCheck that did not arrive are filled from the
// older ones that did, oldest pairs first, so a chain fills through.
void FillNewerAfterCheck(CVoipSignalingMessageV2& m);

}  // namespace Zel::Ng::Signalling
