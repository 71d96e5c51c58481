// The call's record in the history file (the CALL record of the history
// reader and writer) and the recording queries of the history store. A call
// with a kernel reads and writes its fields under the kernel lock.
#include "afx/afxmt.h"
#include "calls/call.h"
#include "calls/call_group.h"
#include "records/history_records.h"

bool CCall::ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) {
  CLock lock(*this);
  TCallHistoryFields fields;
  fields.nStartTime = m_nStartTime;
  const bool bKeep = ReadCallHistoryRecord(file, fields);
  m_nEndCause = fields.nEndCause;
  m_strEndCauseText = fields.strEndCause;
  m_nEndLocation = fields.nEndLocation;
  m_nStartTime = fields.nStartTime;
  m_nConnectTime = fields.nConnectTime;
  m_nEndTime = fields.nEndTime;
  m_nDuration = fields.nDuration;
  m_strNumber = fields.strNumber;
  m_strOtherPartyName = fields.strName;
  m_nType = fields.nCallType;
  m_nOtherPartyType = fields.nOtherPartyType;
  m_nSipEndCause = fields.nEndCauseSip;
  m_strRecordingFile = fields.strRecordingFile;
  m_bNewVoicemail = fields.bNewVoicemail;
  return bKeep;
}

void CCall::WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) {
  CLock lock(*this);
  TCallHistoryFields fields;
  FillHistoryFields(fields);
  WriteCallHistoryRecord(file, fields);
}

void CCall::FillHistoryFields(TCallHistoryFields& fields) {
  fields.nEndCause = m_nEndCause;
  fields.strEndCause = m_strEndCauseText;
  fields.nEndLocation = m_nEndLocation;
  fields.nStartTime = m_nStartTime;
  fields.nConnectTime = m_nConnectTime;
  fields.nEndTime = m_nEndTime;
  fields.nDuration = m_nDuration;
  fields.strNumber = m_strNumber;
  fields.strName = m_strOtherPartyName;
  fields.nCallType = m_nType;
  // A member of a call group stands in the history for the whole group.
  if (m_pGroup) {
    fields.strNumber.Empty();
    fields.strName = m_pGroup->GetName();
    fields.nCallType = eOutboundP2P;
  }
  fields.nOtherPartyType = m_nOtherPartyType;
  fields.nEndCauseSip = m_nSipEndCause;
  fields.strRecordingFile = m_strRecordingFile;
  fields.bNewVoicemail = m_bNewVoicemail;
}

bool CCall::GetRecordingFile(CString* pPath) {
  CLock lock(*this);
  if (m_strRecordingFile.IsEmpty() || !m_pServices || !m_pServices->files.pFiles->IsFile(m_strRecordingFile))
    return false;
  if (pPath) *pPath = m_strRecordingFile;
  return true;
}

bool CCall::IsNewVoicemail() {
  CLock lock(*this);
  return m_bNewVoicemail;
}

void CCall::SetNewVoicemail(bool bNew) {
  CLock lock(*this);
  m_bNewVoicemail = bNew;
}
