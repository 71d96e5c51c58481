#include "operator/message_checks.h"

namespace loopop {

bool CheckElements(CMessageLog& log, const CVoipSignalingMessageV2& message,
                   std::initializer_list<CVoipSignalingMessageV2::EIeType> elements) {
  std::string strMissing;
  for (CVoipSignalingMessageV2::EIeType eType : elements) {
    if (message.IsPresent(eType) || message.IsListPresent(eType)) continue;
    if (!strMissing.empty()) strMissing += ',';
    strMissing += CVoipSignalingMessageV2::GetIETypeName(eType).GetString();
  }
  const std::string strType = std::to_string(message.m_ieHeaderV2.nMessageType);
  log.Add("check type=" + strType + (strMissing.empty() ? " ok" : " missing " + strMissing));
  return strMissing.empty();
}

CVoipSignalingMessageV2 ServerMessage(int32_t nType, int32_t nResult) {
  CVoipSignalingMessageV2 message;
  InitServerMessage(message, nType, nResult);
  return message;
}

CVoipSignalingMessageV2 CallMessage(int32_t nType, uint32_t nCallId, int32_t nResult) {
  CVoipSignalingMessageV2 message;
  InitServerMessage(message, nType, nResult);
  message.m_ieCallIdV1 = {false, nCallId};
  message.SetPresent(CVoipSignalingMessageV2::eCallIdV1);
  return message;
}

void InitServerMessage(CVoipSignalingMessageV2& message, int32_t nType, int32_t nResult) {
  message.Clear();
  message.m_ieHeaderV2.nMessageType = nType;
  if (nResult >= 0) {
    message.m_ieResultV1.nCode = uint32_t(nResult);
    message.SetPresent(CVoipSignalingMessageV2::eResultV1);
  }
}

void EchoQueryId(const CVoipSignalingMessageV2& request, CVoipSignalingMessageV2& reply) {
  if (!request.IsPresent(CVoipSignalingMessageV2::eQueryIdV1)) return;
  reply.m_ieQueryIdV1 = request.m_ieQueryIdV1;
  reply.SetPresent(CVoipSignalingMessageV2::eQueryIdV1);
}

}  // namespace loopop
