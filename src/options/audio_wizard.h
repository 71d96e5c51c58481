// CAudioWizard: the modal "Audio Wizard" that walks the user through the
// speaker and ring device, the microphone and a record-and-play check, on
// five pages in a fixed order: welcome (or, in no-audio mode, a welcome
// that explains the missing microphone sound), speaker, microphone,
// verification and finish. The frame carries the device names between the
// pages and hands the chosen ones back after Finish; it takes the pages'
// choices only on the finish page.
#pragma once

#include "afx/afxdlg.h"
#include "afx/afxstr.h"
#include "options/audio_wizard_devices.h"
#include "options/audio_wizard_verify.h"
#include "ui/childdialog.h"
#include "ui/htmldraw.h"

class CZelBase;
class IDiagnosticsPort;

// The pages that only show text; the hidden close button ends the page.
class CAudioWizardTextPage : public CChildDialog {
 public:
  CAudioWizardTextPage(UINT nTemplate, UINT nCloseButton) : CChildDialog(nTemplate), m_nCloseButton(nCloseButton) {}

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  CHtmlDraw m_html;

 private:
  UINT m_nCloseButton;
};

class CAudioWizardWelcomeDlg : public CAudioWizardTextPage {
 public:
  CAudioWizardWelcomeDlg();

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()
};

class CAudioWizardNoAudioWelcome : public CAudioWizardTextPage {
 public:
  CAudioWizardNoAudioWelcome();
};

class CAudioWizardFinishDlg : public CAudioWizardTextPage {
 public:
  CAudioWizardFinishDlg();
  // The HTML line at the foot of the page.
  void SetText(const CString& strText);

 protected:
  BOOL OnInitDialog() override;
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strText;
};

class CAudioWizard : public CDialog {
 public:
  enum { kPageCount = 5, kWelcome = 0, kSpeaker = 1, kMicrophone = 2, kVerify = 3, kFinish = 4 };

  explicit CAudioWizard(CWnd* pParent = nullptr);

  void SetParameters(CZelBase* pLog, CSyncObject* pLock, const CString& strInput, const CString& strOutput,
                     const CString& strRing, int nRecordingSeconds, bool bNoAudio = false);
  // The folder the verification recording goes to (the user's data folder).
  void SetDataFolder(const CString& strFolder) { m_verifyPage.SetDataFolder(strFolder); }
  // Before the window exists it only stores the page to start on.
  void ShowPage(int nIndex);
  int GetCurrentPage() const { return m_nCurrentPage; }

  // After IDOK: the chosen devices.
  const CString& GetInputName() const { return m_strInput; }
  const CString& GetOutputName() const { return m_strOutput; }
  const CString& GetRingName() const { return m_strRing; }

  CAudioWizardSpeakerSetupDlg& SpeakerPage() { return m_speakerPage; }
  CAudioWizardMicrophoneSetupDlg& MicrophonePage() { return m_microphonePage; }
  CAudioWizardVerifySetupDlg& VerifyPage() { return m_verifyPage; }

 protected:
  BOOL OnInitDialog() override;
  void OnNext();
  void OnBackButton() { ShowPage(m_nCurrentPage - 1); }
  void OnDontShow();
  void OnPaint();
  BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()

 private:
  void CreatePage(CChildDialog& page, UINT nTemplate);
  void EnterPage(int nIndex);
  CRect HeaderRect();

  CZelBase* m_pLog = nullptr;
  CSyncObject* m_pLock = nullptr;
  CString m_strInput;
  CString m_strOutput;
  CString m_strRing;
  int m_nRecordingSeconds = 10;
  bool m_bDontShowAgain = false;
  CAudioWizardNoAudioWelcome m_noAudioPage;
  CAudioWizardWelcomeDlg m_welcomePage;
  CAudioWizardSpeakerSetupDlg m_speakerPage;
  CAudioWizardMicrophoneSetupDlg m_microphonePage;
  CAudioWizardVerifySetupDlg m_verifyPage;
  CAudioWizardFinishDlg m_finishPage;
  CChildDialog* m_apPages[kPageCount] = {};
  int m_nCurrentPage = 0;
  bool m_bNoAudio = false;
  CHtmlDraw m_header;
};

// The main window's "Start Audiowizard..." command: the wizard on the
// window's devices, with the kernel's lock and ten seconds of recording
// into the data folder. After Finish the chosen microphone, speaker and
// ring device go back to the window, which keeps and uses them; true then.
bool RunAudioWizard(CWnd* pParent, IDiagnosticsPort& window, CZelBase* pLog, const CString& strDataFolder);
