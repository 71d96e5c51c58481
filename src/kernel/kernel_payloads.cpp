#include "kernel/kernel_payloads.h"

#include "kernel/contact_group.h"
#include "kernel/kernel_records.h"
#include "kernel/kernel_types.h"

EKernelPayload KernelPayloadOf(int32_t nCode) {
  switch (nCode) {
    case eNotifyContactAdded:
    case eNotifyText:
    case eNotifyPictureChanged:
      return EKernelPayload::eText;
    case eNotifyGroupAdded:
      return EKernelPayload::eCell;
    case eNotifyPresence:
      return EKernelPayload::ePresence;
    case eNotifyContactChanged:
      return EKernelPayload::eContactChange;
    case eNotifyContactRemoved:
      return EKernelPayload::eContact;
    case eNotifyGroupChanged:
    case eNotifyGroupRemoved:
      return EKernelPayload::eGroup;
    case eNotifyLoggedOn:
    case eNotifyContactRenamed:
    case eNotifyContactMoved:
    case eNotifyOwnProfile:
    case eNotifyLogonFailed:
    case eNotifyBalance:
    case eNotifyIncomingRequest:
    case eNotifyQueuedMessage:
    case eNotifySmsReply:
    case eNotifyStatistics:
    case eNotifyBonus:
      return EKernelPayload::eMessage;
    default:
      return EKernelPayload::eNone;
  }
}

void DeleteKernelPayload(int32_t nCode, intptr_t lParam) {
  switch (KernelPayloadOf(nCode)) {
    case EKernelPayload::eMessage:
      delete reinterpret_cast<CVoipSignalingMessageV2*>(lParam);
      break;
    case EKernelPayload::eText:
      delete reinterpret_cast<CString*>(lParam);
      break;
    case EKernelPayload::eCell:
      delete reinterpret_cast<int32_t*>(lParam);
      break;
    case EKernelPayload::ePresence:
      delete reinterpret_cast<TPresenceChange*>(lParam);
      break;
    case EKernelPayload::eContactChange:
      delete reinterpret_cast<TContactChange*>(lParam);
      break;
    case EKernelPayload::eContact:
      delete reinterpret_cast<CContact*>(lParam);
      break;
    case EKernelPayload::eGroup:
      delete reinterpret_cast<CContactGroup*>(lParam);
      break;
    case EKernelPayload::eNone:
      break;
  }
}
