#include "account/register_message.h"

TRegisterMessage RefusalMessage(const TAccountServices& services, const TRegisterAnswer& answer, int nCode,
                                const CString& strReplyText) {
  TRegisterMessage message;
  if (answer.bWithReplyText)
    message.strText = FormatText(services, answer.nStringId, strReplyText.GetString());
  else if (answer.bWithProduct)
    message.strText = FormatText(services, answer.nStringId, services.strProduct.GetString());
  else
    message.strText = services.fnText(answer.nStringId);
  message.strCaption.Format("Registration error - (%d)", nCode);
  return message;
}
