/*
 * Reads and writes a stored message as one KEY=value record; on reading, the keys may come in any
 * order and unknown ones are skipped.
 */
#include "records/queued_message.h"

bool CQueuedMessage::ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) {
  while (file.ReadRecordLine()) {
    if (file.IsKey("TIME=")) {
      // An unreadable date leaves m_nTime as it was.
      file.Date(m_nTime);
    } else if (file.IsKey("MESSAGE=")) {
      m_strText = Zel::Calls::DecodeMessageBreaks(file.Text());
    } else if (file.IsKey("READ=")) {
      m_bRead = file.ValueEqualsNoCase("YES");
    } else if (file.IsKey("SENDER=")) {
      m_strSender = file.Text();
    }
  }
  return true;
}

void CQueuedMessage::WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) {
  file.Date("TIME=", m_nTime);
  file.Text("SENDER=", m_strSender);
  file.Message("MESSAGE=", m_strText);
  file.Flag("READ=", m_bRead);
  file.Separator();
}
