// The history store's factory of the calls subsystem: the objects a history
// file is read into are the live classes, built without a kernel.
#pragma once

#include "calls/call.h"
#include "calls/call_services.h"
#include "calls/click2call.h"
#include "records/history_object.h"
#include "calls/sms_message.h"

class CCallObjectFactory final : public IHistoryObjectFactory {
 public:
  explicit CCallObjectFactory(const TCallServices& services) : m_services(services) {}

  IHistoryCall* CreateCall() override { return new CCall(m_services); }
  IHistorySms* CreateSms() override { return new CSmsMessage(m_services); }
  IHistoryClick2Call* CreateClick2Call() override { return new CClick2Call(m_services); }

 private:
  const TCallServices& m_services;
};
