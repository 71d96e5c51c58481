// What the history store needs of the objects its entries own: each kind
// reads and writes its own record of the history file and gives the time
// of its entry. The call, SMS and click-to-call objects implement these;
// the queued message is the history's own (queued_message.h).
#pragma once

#include <cstdint>

#include "afx/afxstr.h"
#include "records/record_file.h"

// The kinds of history entries, as numbered in the file and the store.
enum EHistoryEntryType : int32_t {
  eHistoryCall = 0,
  eHistoryQueuedMessage = 1,
  eHistorySms = 2,
  eHistoryClick2Call = 3
};

class IHistoryObject {
 public:
  virtual ~IHistoryObject() = default;

  // The time the store gives the entry when the object is added (seconds
  // since 1970-01-01 UTC): a call's start time, a message's time.
  virtual int64_t GetHistoryTime() const = 0;
  // Reads the record's lines from the file's position up to and including
  // its separator (or to the end of the file); true when the store keeps an
  // entry for it.
  virtual bool ReadHistoryRecord(Zel::Calls::CRecordFileReader& file) = 0;
  // Writes the record's lines and its separator; the store has written the
  // TYPE= line.
  virtual void WriteHistoryRecord(Zel::Calls::CRecordFileWriter& file) = 0;
};

// A finished call.
class IHistoryCall : public IHistoryObject {
 public:
  // True, with the path when asked, when the call names a recording file
  // and the file exists.
  virtual bool GetRecordingFile(CString* pPath) = 0;
  virtual bool IsNewVoicemail() = 0;
  virtual void SetNewVoicemail(bool bNew) = 0;
};

// A sent SMS.
class IHistorySms : public IHistoryObject {
 public:
  virtual CString GetGuid() = 0;
};

// A finished click-to-call.
class IHistoryClick2Call : public IHistoryObject {};

// Makes the empty objects that the history file is read into: each as its
// default constructor builds it, with no kernel.
class IHistoryObjectFactory {
 public:
  virtual IHistoryCall* CreateCall() = 0;
  virtual IHistorySms* CreateSms() = 0;
  virtual IHistoryClick2Call* CreateClick2Call() = 0;

 protected:
  ~IHistoryObjectFactory() = default;
};
