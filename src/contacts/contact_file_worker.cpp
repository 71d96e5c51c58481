#include "contacts/contact_file_worker.h"

#include "contacts/held_lock.h"

namespace {

// Hands the import's contacts to the kernel, answered to the run's window.
class CKernelImportTarget : public IContactImportTarget {
 public:
  CKernelImportTarget(const TContactFileServices& services, uintptr_t hWindow, uint32_t nMessage)
      : m_services(services), m_hWindow(hWindow), m_nMessage(nMessage) {}

  bool HasContact(const CString& strUserName) override { return m_services.pKernel->HasContact(strUserName); }
  void AddContact(const CContact& contact) override { m_services.pKernel->AddContact(m_hWindow, m_nMessage, contact); }
  void Pause() override {
    if (m_services.fnPause) m_services.fnPause(kPauseMs);
  }

 private:
  // Spaces the add-contact requests to the server.
  static constexpr uint32_t kPauseMs = 5;

  const TContactFileServices& m_services;
  uintptr_t m_hWindow;
  uint32_t m_nMessage;
};

}  // namespace

CContactFileWorker::CContactFileWorker(const TContactFileServices& services) : m_services(services) {}

CContactFileWorker::~CContactFileWorker() { Stop(eStopBoth); }

int32_t CContactFileWorker::GetStatus() {
  CHeldLock held(m_lock);
  return m_nStatus;
}

void CContactFileWorker::Start(uintptr_t hTarget, uint32_t nMessage, uint8_t nMode, const CString& strPath,
                               const CString& strType) {
  if (nMode == eModeImport) {
    {
      CHeldLock held(m_lock);
      m_found.RemoveAll();
    }
    Stop(eStopImport);
    m_importRun.reset(new TRun{this, hTarget, nMessage, strPath, strType});
    m_importThread.Start(&CContactFileWorker::ImportThread, m_importRun.get());
  } else if (nMode == eModeExport) {
    Stop(eStopExport);
    m_exportRun.reset(new TRun{this, hTarget, nMessage, strPath, strType});
    m_exportThread.Start(&CContactFileWorker::ExportThread, m_exportRun.get());
  }
}

void CContactFileWorker::Stop(EWhich eWhich) {
  if (eWhich != eStopExport && m_importThread.IsRunning()) m_importThread.Join();
  if (eWhich != eStopImport && m_exportThread.IsRunning()) m_exportThread.Join();
}

unsigned CContactFileWorker::ImportThread(void* pArg) {
  const TRun& run = *static_cast<TRun*>(pArg);
  run.pWorker->Import(run);
  return 0;
}

unsigned CContactFileWorker::ExportThread(void* pArg) {
  const TRun& run = *static_cast<TRun*>(pArg);
  run.pWorker->Export(run);
  return 0;
}

void CContactFileWorker::SetStatus(int32_t nStatus) {
  CHeldLock held(m_lock);
  m_nStatus = nStatus;
}

void CContactFileWorker::Report(const TRun& run, int32_t nStatus, const CString* pFailure) {
  CHeldLock held(m_lock);
  m_nStatus = nStatus;
  intptr_t lParam = 0;
  if (nStatus == eFileOpenFailed || nStatus == eFileCreateFailed)
    lParam = reinterpret_cast<intptr_t>(new CString(pFailure ? *pFailure : CString()));
  else if (nStatus == eFileEmailsFound)
    lParam = reinterpret_cast<intptr_t>(&m_found);
  m_services.fnNotify(run.hTarget, run.nMessage, uintptr_t(nStatus), lParam);
}

void CContactFileWorker::Import(const TRun& run) {
  SetStatus(eFileNothingAdded);
  std::string text;
  if (!m_services.pFiles->ReadWholeFile(run.strPath, text)) {
    const CString failure = m_services.fnFailureText(m_services.fnSystemErrorText());
    Report(run, eFileOpenFailed, &failure);
    return;
  }
  CKernelImportTarget target(m_services, run.hTarget, run.nMessage);
  const CString ownUserName = m_services.fnOwnUserName ? m_services.fnOwnUserName() : CString();
  CContactFileReader reader(m_codec, run.strType, ownUserName, target);
  reader.ReadText(text);
  if (reader.IsCorrupt()) {
    const CString failure = m_services.fnFailureText("File corrupt");
    Report(run, eFileOpenFailed, &failure);
    return;
  }
  {
    CHeldLock held(m_lock);
    const CStringArray& found = reader.GetFoundAddresses();
    for (int i = 0; i < found.GetSize(); ++i) m_found.Add(found[i]);
  }
  Report(run, reader.GetResult(), nullptr);
}

void CContactFileWorker::Export(const TRun& run) {
  SetStatus(eFileNothingAdded);
  const CContact own = m_services.fnOwnContact ? m_services.fnOwnContact() : CContact();
  const std::string text = WriteContactFile(m_codec, run.strType, own, m_services.pKernel->GetContacts());
  if (!Zel::Calls::WriteFileReplacing(*m_services.pFiles, run.strPath, text)) {
    const CString failure = m_services.fnFailureText(m_services.fnSystemErrorText());
    Report(run, eFileCreateFailed, &failure);
    return;
  }
  Report(run, eFileExported, nullptr);
}
