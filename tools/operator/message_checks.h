// What the operator checks in the requests it receives: the elements each
// request type must carry, reported as one log line a request, so that a
// test sees what the client sent.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "operator/message_log.h"
#include "signalling/message.h"

namespace loopop {

// "check type=<n> ok", or "check type=<n> missing <names>", into the log;
// true when nothing is missing. An element counts as present also as a list.
bool CheckElements(CMessageLog& log, const CVoipSignalingMessageV2& message,
                   std::initializer_list<CVoipSignalingMessageV2::EIeType> elements);

// A reply of the server to the session: the type, and ResultV1 when nResult
// is not negative. (Copying a message does not copy its header, so a
// message object is set up in place.)
CVoipSignalingMessageV2 ServerMessage(int32_t nType, int32_t nResult = -1);
void InitServerMessage(CVoipSignalingMessageV2& message, int32_t nType, int32_t nResult = -1);
// A server message about the caller's call nCallId (CallIdV1 set).
CVoipSignalingMessageV2 CallMessage(int32_t nType, uint32_t nCallId, int32_t nResult = -1);
// Echoes a request's QueryIdV1 into the reply, when it has one.
void EchoQueryId(const CVoipSignalingMessageV2& request, CVoipSignalingMessageV2& reply);

// Sets one element of a message and marks it present.
template <class T, class V>
void PutElement(CVoipSignalingMessageV2& message, T CVoipSignalingMessageV2::*pElement,
                CVoipSignalingMessageV2::EIeType eType, V&& value) {
  message.*pElement = std::forward<V>(value);
  message.SetPresent(eType);
}

// Copies one element of a request into its reply.
template <class T>
void EchoElement(const CVoipSignalingMessageV2& request, CVoipSignalingMessageV2& reply,
                 T CVoipSignalingMessageV2::*pElement, CVoipSignalingMessageV2::EIeType eType) {
  PutElement(reply, pElement, eType, request.*pElement);
}

}  // namespace loopop
