/*
 * Runs one audio test at a time for a wizard page and brings its results to the page's window.
 * Create deletes the old test, then builds a factory and a test on it whose callback is
 * PostAudioTestResult. Leaving the page by any route ends in Delete.
 */
#include "options/wizard_audio_test.h"

#include "options/optionsres.h"

void PostAudioTestResult(uint32_t nWindow, int nCode, float fValue) {
  // The cells live on the heap because SendNotifyMessage can return before a window of another
  // thread has handled the message.
  int* pCode = new int(nCode);
  float* pValue = new float(fValue);
  HWND hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(nWindow));
  if (!::SendNotifyMessageA(hWnd, WM_APP, reinterpret_cast<WPARAM>(pCode), reinterpret_cast<LPARAM>(pValue))) {
    delete pCode;
    delete pValue;
  }
}

void TakeAudioTestResult(WPARAM wParam, LPARAM lParam, int& nCode, float& fValue) {
  std::unique_ptr<int> pCode(reinterpret_cast<int*>(wParam));
  std::unique_ptr<float> pValue(reinterpret_cast<float*>(lParam));
  // A null cell reads as 0.
  nCode = pCode ? *pCode : 0;
  fValue = pValue ? *pValue : 0.0f;
}

void CWizardAudioTest::SetParameters(CZelBase* pLog, CSyncObject* pLock) {
  m_pLog = pLog;
  m_pLock = pLock;
}

void CWizardAudioTest::Create(HWND hReportTo) {
  Delete();
  m_pFactory = std::make_unique<CVoiceTestEngineFactory>(m_pLog, Lock());
  m_pTest = std::make_unique<CAudioTest>(m_pFactory.get());
  if (!m_strDataFolder.IsEmpty()) m_pTest->SetDataFolder(m_strDataFolder);
  m_pTest->Init(m_pLog, Lock(), &PostAudioTestResult, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hReportTo)));
}

void CWizardAudioTest::Delete() {
  if (!m_pTest) return;
  // The test goes before the factory, to which it was given a bare pointer.
  m_pTest->Shutdown();
  m_pTest.reset();
  m_pFactory.reset();
}

BEGIN_MESSAGE_MAP(CAudioTestPage, CChildDialog)
  ON_BN_CLICKED(IDC_WIZARD_CLOSE, OnCloseButton)
  ON_WM_CLOSE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CAudioTestPage::OnCloseButton() {
  DeleteTest();
  EndDialog(IDOK);
}

void CAudioTestPage::OnClose() {
  DeleteTest();
  CChildDialog::OnClose();
}

void CAudioTestPage::OnDestroy() {
  // After OnClose this finds no test and does nothing.
  DeleteTest();
  CChildDialog::OnDestroy();
}
