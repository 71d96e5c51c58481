/*
 * Turns call, SMS and click-to-call records of the history file into field structures and back.
 * Each reader loops over the record's lines, matches the current line's key and stores its value;
 * keys it does not know are passed over. Lines about the end and the times of a call go through
 * one helper shared by the call and click-to-call readers. The readers also accept older keys and
 * translate them, while the writers put out the newer keys alone, so loading and saving a record
 * converts it.
 */
#include "records/history_records.h"

#include <cstdio>

using Zel::Calls::CRecordFileReader;
using Zel::Calls::CRecordFileWriter;

namespace {

// "h:m:s" as seconds; 0 unless all three numbers are there.
uint32_t ReadDuration(const CRecordFileReader& file) {
  int32_t n[3];
  if (file.Numbers("%d:%d:%d", n, 3) != 3) return 0;
  // "1:02:03" gives 3600 + 120 + 3 = 3723. The sum is made in 64 bits, where three 32-bit numbers
  // cannot overflow, and then cut to 32 bits.
  return uint32_t(uint64_t(int64_t(n[0]) * 3600 + int64_t(n[1]) * 60 + n[2]));
}

// The call type from the older pair CALLTYPE= (1 PSTN, 2 P2P) and
// DIRECTION= (1 inbound, 2 outbound); 0 for any other pair.
int32_t CallTypeFromOlderKeys(int32_t nType, int32_t nDirection) {
  if ((nType != 1 && nType != 2) || (nDirection != 1 && nDirection != 2)) return 0;
  // PSTN inbound (1, 1) gives 1, PSTN outbound (1, 2) gives 2, P2P inbound (2, 1) gives 3 and P2P
  // outbound (2, 2) gives 4.
  return (nType - 1) * 2 + nDirection;
}

// The older RESULT= outcome codes as end cause and end location.
void ApplyOlderResult(int32_t nResult, TCallHistoryFields& fields) {
  // The result code is the index: code 2 gives cause 1 at location 4, code 5 gives cause 3 at
  // location 5.
  static const struct {
    int32_t nEndCause;
    int32_t nEndLocation;
  } kResults[] = {{0, 0}, {0, 0}, {1, 4}, {1, 5}, {2, 5}, {3, 5}, {3, 4}};
  if (nResult >= 0 && nResult < int32_t(sizeof kResults / sizeof kResults[0])) {
    fields.nEndCause = kResults[nResult].nEndCause;
    fields.nEndLocation = kResults[nResult].nEndLocation;
  } else if (nResult == 7) {
    // Not reached: the location tells who ended the call.
    fields.nEndCause = 24;
    // This uses the call type known when the RESULT= line is read; a type outside 1 to 4 gives
    // location 0.
    fields.nEndLocation = (fields.nCallType == 1 || fields.nCallType == 3)   ? 4
                          : (fields.nCallType == 2 || fields.nCallType == 4) ? 5
                                                                             : 0;
  } else {
    // An unknown code leaves cause, location and text as they were.
    return;
  }
  // A text read before this line belonged to the cause just replaced.
  fields.strEndCause.Empty();
}

// Reads a line of the end and the times that call and click-to-call
// records share; false when the line holds none of their keys.
bool ReadCallEndLine(CRecordFileReader& file, TCallEndFields& fields) {
  if (file.IsKey("ENDCAUSE=")) {
    fields.nEndCause = file.Number();
  } else if (file.IsKey("ENDCAUSESTRING=")) {
    fields.strEndCause = file.Text();
  } else if (file.IsKey("ENDLOCATION=")) {
    fields.nEndLocation = file.Number();
  } else if (file.IsKey("STARTTIME=")) {
    // The older files' start time is the connect time too.
    int64_t nTime;
    // A date that cannot be read changes neither time.
    if (file.Date(nTime)) fields.nStartTime = fields.nConnectTime = nTime;
  } else if (file.IsKey("ENDTIME=") || file.IsKey("CALLENDTIME=")) {
    file.Date(fields.nEndTime);
  } else if (file.IsKey("CALLSTARTTIME=")) {
    file.Date(fields.nStartTime);
  } else if (file.IsKey("CONNSTARTTIME=")) {
    file.Date(fields.nConnectTime);
  } else if (file.IsKey("DURATION=")) {
    fields.nDuration = ReadDuration(file);
  } else {
    return false;
  }
  return true;
}

void WriteCallTimes(CRecordFileWriter& file, const TCallEndFields& fields) {
  file.Date("CALLSTARTTIME=", fields.nStartTime);
  file.Date("CONNSTARTTIME=", fields.nConnectTime);
  file.Date("CALLENDTIME=", fields.nEndTime);
  // A zero duration needs no line, because both readers that use it set the duration to 0 before
  // they start.
  if (fields.nDuration != 0) file.Duration("DURATION=", fields.nDuration);
}

}  // namespace

// The result depends on a NUMBER= line being present, not on its text, so a group call with an
// empty number is kept. Where two lines set the same field, the later one wins, except for the
// older type pair.
bool ReadCallHistoryRecord(CRecordFileReader& file, TCallHistoryFields& fields) {
  bool bNumber = false, bOlderType = false, bOlderDirection = false;
  int32_t nOlderType = 0, nOlderDirection = 0;
  fields.nDuration = 0;
  while (file.ReadRecordLine()) {
    if (file.IsKey("NUMBER=")) {
      fields.strNumber = file.Text();
      bNumber = true;
    } else if (file.IsKey("NAME=")) {
      fields.strName = file.Text();
    } else if (file.IsKey("CALLTYPEV2=")) {
      fields.nCallType = file.Number();
    } else if (file.IsKey("OTHERPARTYTYPE=")) {
      fields.nOtherPartyType = file.Number();
    } else if (file.IsKey("ENDCAUSESIP=")) {
      fields.nEndCauseSip = file.Number();
    } else if (file.IsKey("RECORDING=")) {
      fields.strRecordingFile = file.Text();
    } else if (file.IsKey("NEWVOICEMAIL=")) {
      fields.bNewVoicemail = file.ValueEqualsNoCase("YES");
    } else if (file.IsKey("CALLTYPE=")) {
      nOlderType = file.Number();
      bOlderType = true;
    } else if (file.IsKey("DIRECTION=")) {
      nOlderDirection = file.Number();
      bOlderDirection = true;
    } else {
      // The helper's result is not needed: a line it does not know either is simply skipped.
      ReadCallEndLine(file, fields);
    }
    // The older keys win over CALLTYPEV2= wherever they stand.
    if (bOlderType && bOlderDirection) {
      const int32_t nType = CallTypeFromOlderKeys(nOlderType, nOlderDirection);
      // An invalid pair gives 0 and must not wipe out a type taken from CALLTYPEV2=.
      if (nType) fields.nCallType = nType;
    }
    // This comes after the type step, so that code 7 sees a call type completed by earlier lines.
    if (file.IsKey("RESULT=")) ApplyOlderResult(file.Number(), fields);
  }
  return bNumber;
}

void WriteCallHistoryRecord(CRecordFileWriter& file, const TCallHistoryFields& fields) {
  file.Text("NUMBER=", fields.strNumber);
  file.Text("NAME=", fields.strName);
  file.Number("CALLTYPEV2=", fields.nCallType);
  file.Number("OTHERPARTYTYPE=", fields.nOtherPartyType);
  file.Number("ENDCAUSE=", fields.nEndCause);
  file.Number("ENDCAUSESIP=", fields.nEndCauseSip);
  file.Text("ENDCAUSESTRING=", fields.strEndCause);
  file.Number("ENDLOCATION=", fields.nEndLocation);
  WriteCallTimes(file, fields);
  // The file is looked up at each save, so a recording deleted since then loses its line and the
  // next load finds no path.
  if (!fields.strRecordingFile.IsEmpty() && file.FileExists(fields.strRecordingFile))
    file.Text("RECORDING=", fields.strRecordingFile);
  file.Flag("NEWVOICEMAIL=", fields.bNewVoicemail);
  file.Separator();
}

// Returns true even for a record with no known line; such an entry keeps the values its object
// started with.
bool ReadSmsHistoryRecord(CRecordFileReader& file, TSmsHistoryFields& fields) {
  while (file.ReadRecordLine()) {
    if (file.IsKey("TIME=")) {
      file.Date(fields.nTime);
    } else if (file.IsKey("OTHERPARTY=") || file.IsKey("OTHERPARTYNUMBER=")) {
      fields.strOtherPartyNumber = file.Text();
    } else if (file.IsKey("OTHERPARTYNAME=")) {
      fields.strOtherPartyName = file.Text();
    } else if (file.IsKey("GUID=")) {
      fields.strGuid = file.Text();
    } else if (file.IsKey("MESSAGE=")) {
      fields.strMessage = Zel::Calls::DecodeMessageBreaks(file.Text());
    } else if (file.IsKey("STATE=")) {
      // A cancellation in progress when the history was written never
      // completed: the SMS is still scheduled.
      const uint32_t nState = uint32_t(file.Number());
      fields.nState = nState == 6 ? 5 : nState;
    } else if (file.IsKey("DIRECTION=")) {
      const uint32_t nDirection = uint32_t(file.Number());
      // Any value but 1 counts as outbound. A new object whose record has no DIRECTION= line stays
      // at 0, is saved as 0 and becomes 2 at the next load.
      fields.nDirection = (nDirection == 1 || nDirection == 2) ? nDirection : 2;
    } else if (file.IsKey("ENDCAUSE=")) {
      fields.nEndCause = file.Number();
    } else if (file.IsKey("FAILCODE=")) {
      fields.nFailCode = file.Number();
    } else if (file.IsKey("SCHEDULED=")) {
      fields.bScheduled = file.Number() != 0;
    } else if (file.IsKey("TIMETOSEND=")) {
      int32_t n[6];
      // All six numbers or none: a partial time leaves timeToSend untouched. Each is cut to 16
      // bits, so -1 is stored as 65535.
      if (file.Numbers("%d-%d-%d %d:%d:%d", n, 6) == 6) {
        fields.timeToSend.date.nYear = uint16_t(n[0]);
        fields.timeToSend.date.nMonth = uint16_t(n[1]);
        fields.timeToSend.date.nDay = uint16_t(n[2]);
        fields.timeToSend.time.nHour = uint16_t(n[3]);
        fields.timeToSend.time.nMinute = uint16_t(n[4]);
        fields.timeToSend.time.nSecond = uint16_t(n[5]);
      }
    }
  }
  return true;
}

void WriteSmsHistoryRecord(CRecordFileWriter& file, const TSmsHistoryFields& fields) {
  file.Date("TIME=", fields.nTime);
  file.Text("OTHERPARTYNUMBER=", fields.strOtherPartyNumber);
  file.Text("OTHERPARTYNAME=", fields.strOtherPartyName);
  file.Text("GUID=", fields.strGuid);
  file.Message("MESSAGE=", fields.strMessage);
  // The state is written as it stands, 6 included; the change to 5 happens on reading.
  file.Unsigned("STATE=", fields.nState);
  file.Unsigned("DIRECTION=", fields.nDirection);
  file.Number("ENDCAUSE=", fields.nEndCause);
  file.Number("FAILCODE=", fields.nFailCode);
  file.Number("SCHEDULED=", fields.bScheduled ? 1 : 0);
  // The reader takes SCHEDULED= and TIMETOSEND= independently, so an unscheduled SMS simply has no
  // time line.
  if (fields.bScheduled) {
    const auto& when = fields.timeToSend;
    char szValue[48];
    // Numbers are not padded, as in "2010-6-5 8:0:0", which the reader's %d accepts. Six 16-bit
    // values of up to five digits and five separators make 35 characters, well within the buffer.
    std::snprintf(szValue, sizeof szValue, "%d-%d-%d %d:%d:%d", when.date.nYear, when.date.nMonth, when.date.nDay,
                  when.time.nHour, when.time.nMinute, when.time.nSecond);
    file.Value("TIMETOSEND=", szValue);
  }
  file.Separator();
}

// Only the presence of ANR= decides the result; an empty value still counts. A record without BNR=
// is kept too.
bool ReadClick2CallHistoryRecord(CRecordFileReader& file, TClick2CallHistoryFields& fields) {
  bool bANumber = false;
  fields.nDuration = 0;
  while (file.ReadRecordLine()) {
    if (file.IsKey("ANR=")) {
      fields.strANumber = file.Text();
      bANumber = true;
    } else if (file.IsKey("BNR=")) {
      fields.strBNumber = file.Text();
    } else {
      ReadCallEndLine(file, fields);
    }
  }
  return bANumber;
}

void WriteClick2CallHistoryRecord(CRecordFileWriter& file, const TClick2CallHistoryFields& fields) {
  file.Text("ANR=", fields.strANumber);
  file.Text("BNR=", fields.strBNumber);
  file.Number("ENDCAUSE=", fields.nEndCause);
  file.Text("ENDCAUSESTRING=", fields.strEndCause);
  file.Number("ENDLOCATION=", fields.nEndLocation);
  // Start and connect time get separate lines here; the older STARTTIME= would set both to one
  // value on reading.
  WriteCallTimes(file, fields);
  file.Separator();
}

bool CCallHistoryRecord::GetRecordingFile(CString* pPath) {
  // The disk is asked on each call, so the answer can change while the entry lives. On false,
  // *pPath is left alone; a null pPath just asks whether the file exists.
  if (m_fields.strRecordingFile.IsEmpty() || !m_files.IsFile(m_fields.strRecordingFile)) return false;
  if (pPath) *pPath = m_fields.strRecordingFile;
  return true;
}
