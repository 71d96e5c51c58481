// The splash: a bitmap in a borderless window cut to the bitmap's shape
// (its magenta outside is left out), with texts drawn on it, a status line
// and a progress bar. It runs on a user-interface thread of its own so it
// keeps painting while the program's thread is busy starting up. Every
// other thread talks to it through synchronous messages.
#pragma once

#include <windows.h>

#include <vector>

#include "afx/afxstr.h"
#include "afx/afxthread.h"

class CSplashController;

// Messages the splash window takes from other threads.
enum : UINT {
  kSplashSetRange = WM_APP,          // wParam: maximum (low 16 bits)
  kSplashSetPosition = WM_APP + 1,   // wParam: position
  kSplashStatusText = WM_APP + 2,    // lParam: new'd CString or null; one step
  kSplashShowProgress = WM_APP + 3,  // lParam: new'd TSplashProgressLayout
  kSplashTextField = WM_APP + 4,     // lParam: new'd TSplashTextField
};
enum : int { kSplashProgressId = 1000, kSplashStatusId = 1001, kSplashTextFieldId = 1002 };

struct TSplashProgressLayout {
  int x, y, nWidth, nMaximum;
};
struct TSplashTextField {
  RECT rect;
  CString strText;
};

// The window itself; lives on the splash thread.
class CSplashWnd {
 public:
  enum class ESource { kResource, kBitmap, kFile };

  CSplashWnd(CSplashController* pOwner, ESource source, UINT nResourceId, HBITMAP hBitmap, const CString& strFile,
             int nDisplayMs, bool bClickHides);
  ~CSplashWnd();
  bool Create();
  HWND GetSafeHwnd() const { return m_hWnd; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
  LRESULT OnMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);
  void LoadSplashBitmap();
  void OnPaint();

  CSplashController* m_pOwner;
  ESource m_source;
  UINT m_nResourceId;
  CString m_strFile;
  int m_nDisplayMs;
  bool m_bClickHides;
  HBITMAP m_hBitmap = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
  HRGN m_hRegion = nullptr;
  HWND m_hOwnerWnd = nullptr;
  HWND m_hWnd = nullptr;
  HWND m_hProgress = nullptr;
  HWND m_hStatus = nullptr;
  HWND m_hTextField = nullptr;
  HFONT m_hFont = nullptr;
  RECT m_textFieldRect = {98, 200, 390, 215};
  CString m_strTextField;
};

class CSplashThread : public CWinThread {
 public:
  CSplashThread(CSplashController* pOwner, CSplashWnd* pWnd);
  ~CSplashThread() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
  HANDLE CreatedEvent() const { return m_hCreated; }
  // Wait until the window exists, then set the bar's range or position.
  void SetProgressRange(int nMaximum);
  void SetProgressPos(int nPosition);

 private:
  CSplashController* m_pOwner;
  CSplashWnd* m_pWnd;
  HANDLE m_hCreated;
};

class CSplashController {
 public:
  CSplashController() = default;
  ~CSplashController() { Close(); }
  CSplashController(const CSplashController&) = delete;
  CSplashController& operator=(const CSplashController&) = delete;

  // Start the splash and return once its window exists. A display time of
  // -1 keeps it until it is hidden or closed. A bitmap handed over belongs
  // to the splash from then on.
  void ShowFromResource(UINT nResourceId, int nDisplayMs, bool bClickHides);
  void ShowFromBitmap(HBITMAP hBitmap, int nDisplayMs, bool bClickHides);
  void ShowFromFile(const CString& strPath, int nDisplayMs, bool bClickHides);
  // A white text drawn on the bitmap at (x, y) from the next paint on.
  void AddText(int x, int y, const CString& strText);
  void Reveal();
  void Hide();
  // Hide the window, close it and wait for its thread to end.
  void Close();
  void ShowProgress(int x, int y, int nWidth, int nMaximum, DWORD dwStatusDelayMs);
  void SetStatusText(const CString& strText);
  void SetTextField(int nLeft, int nTop, int nRight, int nBottom, const CString& strText);

  HWND GetWindow() const { return m_hWnd; }
  CSplashThread* GetThread() const { return m_pThread; }

 private:
  friend class CSplashWnd;
  friend class CSplashThread;
  void Start(CSplashWnd* pWnd);

  CSplashThread* m_pThread = nullptr;
  volatile HWND m_hWnd = nullptr;
  DWORD m_dwStatusDelayMs = 0;
  std::vector<CString> m_texts;
  std::vector<int> m_xs;
  std::vector<int> m_ys;
};
