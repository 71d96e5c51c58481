/*
 * Ties an engine's running time to the dialog's window. OnInitDialog takes the window's DC and
 * starts the engine with it; OnDestroy stops the engine, waits for the stopped event and only then
 * releases the DC. The stop is reported on another thread through OnEngineEvent, so the running
 * flag is atomic and the wait uses an event handle.
 */
#include "voice/video/video_dlg.h"

#include <new>

#include "shell/translationset.h"
#include "voice/video/sent_message_wait.h"
#include "voice/videores.h"

namespace {

// Where the engine draws in the dialog's client area.
constexpr int kPictureX = 0, kPictureY = 0, kPictureSize = 100;
constexpr int kPreviewX = 10, kPreviewY = 10, kPreviewSize = 100;

}  // namespace

IMPLEMENT_DYNAMIC(CVideoDlg, CDialog)

BEGIN_MESSAGE_MAP(CVideoDlg, CDialog)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CVideoDlg::CVideoDlg(CWnd* pParent)
    : CDialog(IDD_VIDEO, pParent),
      m_pEngine(new (std::nothrow) CVideoEngine),
      m_hEngineStopped(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CVideoDlg::~CVideoDlg() {
  // The engine goes first: its destructor waits for a stop under way, whose callback still uses
  // the event handle.
  delete m_pEngine;
  if (m_hEngineStopped) CloseHandle(m_hEngineStopped);
}

BOOL CVideoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  TranslateWindow(this, false);
  // The engine draws with this DC until it has stopped: it is kept until
  // WM_DESTROY.
  m_hDC = ::GetDC(m_hWnd);
  m_engineError.Empty();
  // A manual-reset event left set by an earlier run would end the next wait at once.
  if (m_hEngineStopped) ResetEvent(m_hEngineStopped);
  m_bEngineRunning = m_pEngine && m_hEngineStopped &&
                     m_pEngine->Init(nullptr, m_engineError, 0, 0, this, &OnEnginePacket, &OnEngineEvent, m_hDC,
                                     kPictureX, kPictureY, kPictureSize, kPictureSize);
  if (m_bEngineRunning) m_pEngine->StartCapture(m_hDC, kPreviewX, kPreviewY, kPreviewSize, kPreviewSize);
  return TRUE;
}

void CVideoDlg::OnDestroy() {
  if (m_bEngineRunning) {
    m_pEngine->Stop();
    // The stop may need this thread to answer messages sent to its capture window, so a plain wait
    // could hang.
    WaitDispatchingSentMessages(m_hEngineStopped);
  }
  if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
  CDialog::OnDestroy();
}

void CVideoDlg::OnEnginePacket(void*, const uint8_t*, int) {}

void CVideoDlg::OnEngineEvent(void* pUser, int nEvent, int) {
  auto* pDialog = static_cast<CVideoDlg*>(pUser);
  if (nEvent != CVideoEngine::kEventStopped) return;
  pDialog->m_bEngineRunning = false;
  SetEvent(pDialog->m_hEngineStopped);
}
