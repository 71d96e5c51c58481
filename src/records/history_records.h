// The CALL, SMS and CLICK2CALL records of the history file: the fields each
// record holds, their reader and writer, and plain record objects that hold
// those fields for the history store. The call, SMS and click-to-call
// objects read and write their records through the same functions.
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "records/history_object.h"
#include "records/user_files.h"
#include "signalling/message.h"

// How a call or a click-to-call ended, and its times.
struct TCallEndFields {
  int32_t nEndCause = 0;
  CString strEndCause;      // the end-cause text
  int32_t nEndLocation = 0;
  int64_t nStartTime = 0;   // seconds since 1970-01-01 UTC
  int64_t nConnectTime = 0;
  int64_t nEndTime = 0;
  uint32_t nDuration = 0;   // seconds
};

// What the history keeps of a call. A call that belongs to a call group
// gives an empty number, the group's name and call type 4.
struct TCallHistoryFields : TCallEndFields {
  CString strNumber;
  CString strName;          // the other party's name
  int32_t nCallType = 0;    // 1 inbound PSTN, 2 outbound PSTN, 3 inbound P2P, 4 outbound P2P
  int32_t nOtherPartyType = 0;
  int32_t nEndCauseSip = -1;
  CString strRecordingFile;
  bool bNewVoicemail = false;
};

// What the history keeps of an SMS.
struct TSmsHistoryFields {
  int64_t nTime = 0;
  CString strOtherPartyNumber;
  CString strOtherPartyName;
  CString strGuid;
  CString strMessage;
  uint32_t nState = 0;      // ESmsState: 5 scheduled, 6 cancelling
  uint32_t nDirection = 0;  // 1 inbound, 2 outbound
  int32_t nEndCause = 0;
  int32_t nFailCode = 0;
  bool bScheduled = false;
  CVoipSignalingMessageV2::TDateTime timeToSend;  // its six numbers as given, no time zone
};

// What the history keeps of a click-to-call.
struct TClick2CallHistoryFields : TCallEndFields {
  CString strANumber;
  CString strBNumber;
};

// Each reader reads the lines of one record into the fields up to and
// including its separator; fields the record does not name keep their
// values. The call reader is true when a NUMBER= line was read, the
// click-to-call reader when an ANR= line was; every SMS record is kept.
bool ReadCallHistoryRecord(Zel::Calls::CRecordFileReader& file, TCallHistoryFields& fields);
void WriteCallHistoryRecord(Zel::Calls::CRecordFileWriter& file, const TCallHistoryFields& fields);
bool ReadSmsHistoryRecord(Zel::Calls::CRecordFileReader& file, TSmsHistoryFields& fields);
void WriteSmsHistoryRecord(Zel::Calls::CRecordFileWriter& file, const TSmsHistoryFields& fields);
bool ReadClick2CallHistoryRecord(Zel::Calls::CRecordFileReader& file, TClick2CallHistoryFields& fields);
void WriteClick2CallHistoryRecord(Zel::Calls::CRecordFileWriter& file, const TClick2CallHistoryFields& fields);

// Record objects: the history's entries as their fields alone, for
// programs and tests that keep the history without live call objects.
class CCallHistoryRecord final : public IHistoryCall {
 public:
  // A call built for reading starts now.
  CCallHistoryRecord(Zel::Calls::IFileSystem& files, int64_t nNow) : m_files(files) { m_fields.nStartTime = nNow; }

  int64_t GetHistoryTime() const override { return m_fields.nStartTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override { return ReadCallHistoryRecord(file, m_fields); }
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override { WriteCallHistoryRecord(file, m_fields); }
  bool GetRecordingFile(CString* pPath) override;
  bool IsNewVoicemail() override { return m_fields.bNewVoicemail; }
  void SetNewVoicemail(bool bNew) override { m_fields.bNewVoicemail = bNew; }

  TCallHistoryFields m_fields;

 private:
  Zel::Calls::IFileSystem& m_files;
};

class CSmsHistoryRecord final : public IHistorySms {
 public:
  int64_t GetHistoryTime() const override { return m_fields.nTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override { return ReadSmsHistoryRecord(file, m_fields); }
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override { WriteSmsHistoryRecord(file, m_fields); }
  CString GetGuid() override { return m_fields.strGuid; }

  TSmsHistoryFields m_fields;
};

class CClick2CallHistoryRecord final : public IHistoryClick2Call {
 public:
  int64_t GetHistoryTime() const override { return m_fields.nStartTime; }
  bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) override {
    return ReadClick2CallHistoryRecord(file, m_fields);
  }
  void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) override {
    WriteClick2CallHistoryRecord(file, m_fields);
  }

  TClick2CallHistoryFields m_fields;
};

// Makes the record objects above.
class CHistoryRecordFactory final : public IHistoryObjectFactory {
 public:
  explicit CHistoryRecordFactory(const Zel::Calls::TUserFileServices& services = Zel::Calls::TUserFileServices())
      : m_files(*services.pFiles), m_clock(*services.pClock) {}

  IHistoryCall* CreateCall() override { return new CCallHistoryRecord(m_files, m_clock.NowSeconds()); }
  IHistorySms* CreateSms() override { return new CSmsHistoryRecord; }
  IHistoryClick2Call* CreateClick2Call() override { return new CClick2CallHistoryRecord; }

 private:
  Zel::Calls::IFileSystem& m_files;
  Zel::Calls::ICalendarClock& m_clock;
};
