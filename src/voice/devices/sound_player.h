// CSoundPlayer: plays one in-memory buffer on a chosen wave-out device,
// once or looped, and can tell a window when it is done. The buffer belongs
// to the caller and must stay valid while it plays. Every public operation
// runs under the player's lock; the device callback takes no lock: it only
// sets events and posts the notification.
//
// CRingPlayerSet: four players made and destroyed together (index 0 is the
// ring device's).
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>

#include "afx/afxmt.h"
#include "afx/afxstr.h"

class CSoundPlayer {
 public:
  enum EState { eClosed = 0, eOpen = 1, ePlaying = 2 };

  CSoundPlayer();
  CSoundPlayer(const CSoundPlayer&) = delete;
  CSoundPlayer& operator=(const CSoundPlayer&) = delete;
  virtual ~CSoundPlayer();

  // Keeps an open device of the same id, name and format; else reopens.
  bool Open(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec, uint32_t nBitsPerSample,
            MMRESULT* pErrorCode = nullptr, CString* pErrorText = nullptr);
  bool OpenWithNotify(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec,
                      uint32_t nBitsPerSample, HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam,
                      MMRESULT* pErrorCode = nullptr, CString* pErrorText = nullptr);
  bool IsOpen();
  void Close();
  // Loop counts 0 and 1 both play once.
  bool Play(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText = nullptr);
  bool PlayWithNotify(const void* pData, uint32_t nSize, HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam,
                      uint32_t nLoops, CString* pErrorText = nullptr);
  // Plays without notification and waits until the buffer is done.
  bool PlaySync(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText = nullptr);
  bool IsPlaying();
  void Stop();

  int GetDevice() const { return m_nDevice; }
  int GetState() const { return m_nState; }
  const WAVEHDR& GetHeader() const { return m_header; }

 private:
  struct TNotification {
    bool bOn = false;
    HWND hWnd = nullptr;
    UINT nMessage = 0;
    LPARAM lParam = 0;
    WPARAM wParam = 0;
  };

  static void CALLBACK WaveOutProc(HWAVEOUT hWaveOut, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1,
                                   DWORD_PTR dwParam2);
  bool OpenLocked(int nDevice, const char* pszName, bool bStereo, uint32_t nSamplesPerSec, uint32_t nBitsPerSample,
                  const TNotification* pNotification, MMRESULT* pErrorCode, CString* pErrorText);
  bool PlayLocked(const void* pData, uint32_t nSize, uint32_t nLoops, CString* pErrorText);
  void CloseLocked();
  void StopLocked();
  static CString ErrorText(MMRESULT nResult);

  CCriticalSection m_lock;
  volatile int m_nState = eClosed;
  TNotification m_notification;
  int m_nDevice = -1;
  CString m_name;
  HWAVEOUT m_hWaveOut = nullptr;
  WAVEHDR m_header = {};
  HANDLE m_hDoneEvent = nullptr;
  HANDLE m_hCloseEvent = nullptr;
  bool m_bStereo = false;
  uint32_t m_nSamplesPerSec = 0;
  uint32_t m_nBitsPerSample = 0;
};

class CRingPlayerSet {
 public:
  static constexpr int kPlayers = 4;
  CSoundPlayer& Get(int nIndex) { return m_aPlayers[nIndex]; }

 private:
  CSoundPlayer m_aPlayers[kPlayers];
};
