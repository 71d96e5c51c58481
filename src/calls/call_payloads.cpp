/*
 * Decides from a message code what its lparam holds, and frees it accordingly. Both delete
 * functions go through the same mapping, so sender and receiver agree on the type.
 */
#include "calls/call_payloads.h"

#include "calls/call.h"
#include "calls/click2call.h"
#include "records/call_types.h"

ECallPayload CallPayloadOf(int32_t nCode) {
  // Tested first because CallCodeCarriesText() can only tell text from an id.
  if (nCode == eCallCodeToHistoryCopy) return ECallPayload::eCall;
  return CallCodeCarriesText(nCode) ? ECallPayload::eText : ECallPayload::eId;
}

ECallPayload Click2CallPayloadOf(int32_t nCode) {
  return CClick2Call::CodeCarriesText(nCode) ? ECallPayload::eText : ECallPayload::eId;
}

namespace {

void DeletePayload(ECallPayload ePayload, intptr_t lParam) {
  switch (ePayload) {
    case ECallPayload::eText:
      delete reinterpret_cast<CString*>(lParam);
      break;
    case ECallPayload::eCall:
      // Needs the complete CCall type for its destructor to run.
      delete reinterpret_cast<CCall*>(lParam);
      break;
    case ECallPayload::eId:
      break;
  }
}

}  // namespace

void DeleteCallPayload(int32_t nCode, intptr_t lParam) { DeletePayload(CallPayloadOf(nCode), lParam); }

void DeleteClick2CallPayload(int32_t nCode, intptr_t lParam) { DeletePayload(Click2CallPayloadOf(nCode), lParam); }
