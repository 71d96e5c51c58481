// What the audio set-up wizard's working pages share: each page runs its
// own audio test, made fresh for every start and deleted when the page is
// left, and the test's results reach the page's window as WM_APP with two
// heap cells (the result code and the value), which the page frees.
#pragma once

#include <windows.h>

#include <memory>

#include "afx/afxmt.h"
#include "afx/afxstr.h"
#include "options/audio_test.h"
#include "options/voice_test_engine.h"
#include "ui/childdialog.h"

class CZelBase;

// The result callback of the pages: sends the result to the window whose
// handle is the user value, without waiting; the cells are freed here when
// the send fails, else by the window (TakeAudioTestResult).
void PostAudioTestResult(uint32_t nWindow, int nCode, float fValue);
// The result of a WM_APP sent by PostAudioTestResult; frees both cells.
void TakeAudioTestResult(WPARAM wParam, LPARAM lParam, int& nCode, float& fValue);

class CWizardAudioTest {
 public:
  // The log and the lock every test of the page gets; without a lock the
  // page's tests share one of this object's own.
  void SetParameters(CZelBase* pLog, CSyncObject* pLock);
  // Where recordings and voice files of bare names go; none leaves them in
  // the current folder.
  void SetDataFolder(const CString& strFolder) { m_strDataFolder = strFolder; }

  // Replaces the test with a new one, initialised to report to the window.
  void Create(HWND hReportTo);
  // Stops and deletes the test, if there is one.
  void Delete();
  CAudioTest* Get() const { return m_pTest.get(); }
  bool IsInitialized() const { return m_pTest && m_pTest->IsInitialized(); }

 private:
  CSyncObject* Lock() { return m_pLock ? m_pLock : &m_ownLock; }

  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pLock = nullptr;
  CCriticalSection m_ownLock;
  CString m_strDataFolder;
  std::unique_ptr<CVoiceTestEngineFactory> m_pFactory;
  std::unique_ptr<CAudioTest> m_pTest;
};

// A working page of the wizard: its test goes when the page is left,
// aborted, closed (also by its hidden close button, which then ends the
// page with IDOK) or destroyed.
class CAudioTestPage : public CChildDialog {
 public:
  explicit CAudioTestPage(UINT nIDTemplate) : CChildDialog(nIDTemplate) {}
  ~CAudioTestPage() override { DeleteTest(); }

  void SetParameters(CZelBase* pLog, CSyncObject* pLock) { m_test.SetParameters(pLog, pLock); }
  CAudioTest* GetTest() const { return m_test.Get(); }

  void OnAbort() override { DeleteTest(); }
  void OnBack() override { DeleteTest(); }
  bool CanLeave() override {
    DeleteTest();
    return true;
  }
  void DeleteTest() { m_test.Delete(); }

 protected:
  void OnCloseButton();
  void OnClose();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

  CWizardAudioTest m_test;
};
