#include "calls/server_message_router.h"

#include <algorithm>
#include <vector>

#include "records/calendar_clock.h"
#include "records/history_store.h"
#include "calls/sms_message.h"
#include "kernel/kernel.h"
#include "kernel/kernel_types.h"

namespace {

using E = CVoipSignalingMessageV2;

// A queued text message writes its line breaks as <BR> in any letter case;
// other tags stay as they are.
CString WithLineBreaks(const CString& strText) {
  CString strResult;
  const int nLength = strText.GetLength();
  for (int i = 0; i < nLength; ++i) {
    if (strText[i] == '<' && i + 3 < nLength && (strText[i + 1] == 'B' || strText[i + 1] == 'b') &&
        (strText[i + 2] == 'R' || strText[i + 2] == 'r') && strText[i + 3] == '>') {
      strResult += "\r\n";
      i += 3;
    } else {
      strResult += strText[i];
    }
  }
  return strResult;
}

}  // namespace

CSmsMessage* CServerMessageRouter::SendSms(std::unique_ptr<CSmsMessage> pSms) {
  if (!pSms || !pSms->Send()) return nullptr;
  CSmsMessage* pSent = pSms.release();
  m_kernel.GetHistoryStore().AddSms(pSent);
  return pSent;
}

bool CServerMessageRouter::OnKernelNotification(int32_t nCode, const CVoipSignalingMessageV2* pMessage,
                                                CSmsMessage** ppSms) {
  if (ppSms) *ppSms = nullptr;
  if (nCode != eNotifyQueuedMessage && nCode != eNotifySmsReply) return false;
  if (pMessage == nullptr) return true;
  CSmsMessage* pSms = nCode == eNotifyQueuedMessage ? OnQueuedMessage(*pMessage) : OnSmsReply(*pMessage);
  if (ppSms) *ppSms = pSms;
  return true;
}

CSmsMessage* CServerMessageRouter::FindSms(const CString& strGuid) {
  // Every SMS of the history is one of ours: sent here or read from the
  // file by the calls' history factory.
  return dynamic_cast<CSmsMessage*>(m_kernel.GetHistoryStore().FindSmsByGuid(strGuid));
}

CSmsMessage* CServerMessageRouter::ApplySmsDeliveryNotification(const CVoipSignalingMessageV2& message,
                                                                CString* pGuid) {
  if (!message.IsPresent(E::eQueuedMessageV2) || !message.IsPresent(E::eBinaryDataV1)) return nullptr;
  const CString& strGuid = message.m_ieQueuedMessageV2.strText;
  if (strGuid.IsEmpty()) return nullptr;
  if (pGuid) *pGuid = strGuid;
  CSmsMessage* pSms = FindSms(strGuid);
  if (pSms == nullptr) return nullptr;
  const std::vector<uint8_t>& abData = message.m_ieBinaryDataV1.abData;
  // The report is text up to its first zero byte, if it has one.
  const auto end = std::find(abData.begin(), abData.end(), uint8_t(0));
  const int nLength = int(end - abData.begin());
  pSms->OnDeliveryNotification(nLength > 0 ? CString(reinterpret_cast<const char*>(abData.data()), nLength) : CString());
  return pSms;
}

CSmsMessage* CServerMessageRouter::OnQueuedMessage(const CVoipSignalingMessageV2& message) {
  const E::IEQueuedMessageV2& queued = message.m_ieQueuedMessageV2;
  CHistoryStore& history = m_kernel.GetHistoryStore();
  CSmsMessage* pSms = nullptr;
  if (queued.nKind == eQueuedText && !queued.strText.IsEmpty()) {
    auto* pMessage = new CQueuedMessage;
    pMessage->m_nTime = m_clock.NowSeconds();
    pMessage->m_strSender = queued.strSender;
    pMessage->m_strText = WithLineBreaks(queued.strText);
    history.AddQueuedMessage(pMessage);
  } else if (queued.nKind == eQueuedSmsReport) {
    pSms = ApplySmsDeliveryNotification(message, nullptr);
    history.Save();
  }
  m_kernel.AcknowledgeQueuedMessage(queued.nMessageId);
  return pSms;
}

CSmsMessage* CServerMessageRouter::OnSmsReply(const CVoipSignalingMessageV2& message) {
  if (!message.IsPresent(E::eGuidV1)) return nullptr;
  CSmsMessage* pSms = FindSms(message.m_ieGuidV1.strText);
  if (pSms == nullptr) return nullptr;
  pSms->OnReply(message);
  m_kernel.GetHistoryStore().Save();
  return pSms;
}
