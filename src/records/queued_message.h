// A text message that the operator's server kept for the user while the
// user was offline, as the history keeps it.
#pragma once

#include "records/history_object.h"

class CQueuedMessage final : public IHistoryObject {
 public:
  CQueuedMessage() = default;

  int64_t GetHistoryTime() const override { return m_nTime; }
  // TIME=, MESSAGE= (line breaks written as "<BR>"), READ= and SENDER=;
  // every record is kept.
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override;
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override;

  int64_t m_nTime = 0;  // when the message was left, seconds since 1970
  bool m_bRead = false;
  CString m_strSender;
  CString m_strText;
};
