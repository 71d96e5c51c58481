// CContactFileWorker: imports a contact file into the user's contact list
// and exports the contact list to a contact file, each on a worker thread
// of its own, and reports the outcome to a window with one message (wparam
// an EContactFileResult). The file type is the extension without its dot:
// "vcf", "pnc" or "ctt" (lower case); any other type reads nothing and
// writes an empty file.
//
// An import asks the server to add each new contact (it never writes the
// contact store itself); e-mail addresses of a messenger list are handed to
// the window instead (eFileEmailsFound, lparam the worker's own list, which
// the receiver reads and does not keep). A failure carries a new heap
// CString with the text for the user in lparam, which the receiver deletes.
// Each run keeps the window, message, path and type of its own Start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"
#include "contacts/contact_file_reader.h"
#include "os/os.h"
#include "records/file_system.h"

// What the worker needs of the connection kernel.
class IContactFileKernel {
 public:
  // True when the contact store holds the user name (user contacts first,
  // then phone contacts).
  virtual bool HasContact(const CString& strUserName) = 0;
  // Asks the server to add the contact; the answer goes to the window.
  virtual void AddContact(uintptr_t hWindow, uint32_t nMessage, const CContact& contact) = 0;
  // Copies of the store's contacts in its order.
  virtual std::vector<CContact> GetContacts() = 0;

 protected:
  ~IContactFileKernel() = default;
};

struct TContactFileServices {
  IContactFileKernel* pKernel = nullptr;
  Zel::Calls::IFileSystem* pFiles = nullptr;
  // SendNotifyMessage to the window.
  std::function<void(uintptr_t hWindow, uint32_t nMessage, uintptr_t wParam, intptr_t lParam)> fnNotify;
  // The text shown for a failure ("Failed opening file, error:%s" with the
  // detail), and the system's text for the last failure.
  std::function<CString(const CString& strDetail)> fnFailureText;
  std::function<CString()> fnSystemErrorText;
  // The account's user name (its cards are skipped) and the user's own
  // contact (the first card of a vCard export).
  std::function<CString()> fnOwnUserName;
  std::function<CContact()> fnOwnContact;
  // Spaces the add-contact requests.
  std::function<void(uint32_t nMilliseconds)> fnPause;
};

class CContactFileWorker {
 public:
  enum EMode : uint8_t { eModeImport = 1, eModeExport = 2 };
  enum EWhich { eStopBoth = 0, eStopImport = 1, eStopExport = 2 };

  explicit CContactFileWorker(const TContactFileServices& services);
  ~CContactFileWorker();
  CContactFileWorker(const CContactFileWorker&) = delete;
  CContactFileWorker& operator=(const CContactFileWorker&) = delete;

  // Mode 1 starts an import, mode 2 an export, after waiting for an earlier
  // run of the same kind; other modes start nothing.
  void Start(uintptr_t hTarget, uint32_t nMessage, uint8_t nMode, const CString& strPath, const CString& strType);
  // Waits for the chosen runs to end.
  void Stop(EWhich eWhich);

  int32_t GetStatus();

 private:
  struct TRun {
    CContactFileWorker* pWorker;
    uintptr_t hTarget;
    uint32_t nMessage;
    CString strPath;
    CString strType;
  };

  static unsigned ImportThread(void* pArg);
  static unsigned ExportThread(void* pArg);
  void Import(const TRun& run);
  void Export(const TRun& run);
  void SetStatus(int32_t nStatus);
  void Report(const TRun& run, int32_t nStatus, const CString* pFailure);

  TContactFileServices m_services;
  CContactFileCodec m_codec;
  Zel::Os::CLock m_lock;
  CStringArray m_found;
  int32_t m_nStatus = 0;
  std::unique_ptr<TRun> m_importRun;
  std::unique_ptr<TRun> m_exportRun;
  Zel::Os::CThread m_importThread;
  Zel::Os::CThread m_exportThread;
};
