// CVideoDlg: the dialog that owns a video engine. When it opens it starts
// the engine on capture device 0 with the local preview and the peer's
// picture drawn into its window; when it is destroyed it stops the engine
// and waits until the engine has stopped drawing before it gives its
// window's DC back. It carries no packets: its packet callback drops them
// and nothing hands it any.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "afx/afxdlg.h"
#include "afx/afxstr.h"
#include "voice/video/video_engine.h"

class CVideoDlg : public CDialog {
  DECLARE_DYNAMIC(CVideoDlg)

  explicit CVideoDlg(CWnd* pParent = nullptr);
  ~CVideoDlg() override;

  bool IsEngineRunning() const { return m_bEngineRunning; }
  // Why the engine did not start (empty when it did).
  const CString& GetEngineError() const { return m_engineError; }

 protected:
  BOOL OnInitDialog() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  static void OnEnginePacket(void* pUser, const uint8_t* pPacket, int nBytes);
  static void OnEngineEvent(void* pUser, int nEvent, int nValue);

  CVideoEngine* m_pEngine;
  std::atomic<bool> m_bEngineRunning{false};
  CString m_engineError;
  HDC m_hDC = nullptr;
  HANDLE m_hEngineStopped;  // manual reset, set by event 100
};
