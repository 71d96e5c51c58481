// Window messages as sequences a test expects: a recorder window that keeps
// every message it receives, and a comparison of the recorded sequence with
// the expected one, row by row, that names each difference with its row.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct TRecordedMessage {
  UINT nMessage = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// One row of an expected sequence. Flags loosen the match of a row.
struct TExpectedMessage {
  enum : uint32_t {
    kExact = 0,
    kAnyWParam = 1,  // wParam is not compared
    kAnyLParam = 2,  // lParam is not compared (e.g. a heap payload)
    kOptional = 4,   // the row may be missing
  };
  UINT nMessage = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t nFlags = kExact;
};

// The differences between the expected and the recorded sequence, one line
// each, naming the expected row's index ("row 2: expected 0x8006 (9, 3), got
// 0x8006 (8, 3)"); empty when they agree. A recorded row that matches no
// expected one is reported as unexpected, an expected row that never came
// as missing.
std::string CompareMessages(const std::vector<TExpectedMessage>& expected,
                            const std::vector<TRecordedMessage>& recorded);

// A message-only window on the creating thread that records the messages
// in the range it is given (WM_APP and above unless said).
class CMessageRecorder {
 public:
  explicit CMessageRecorder(UINT nFirst = WM_APP, UINT nLast = 0xBFFF);
  ~CMessageRecorder();
  CMessageRecorder(const CMessageRecorder&) = delete;
  CMessageRecorder& operator=(const CMessageRecorder&) = delete;

  HWND Handle() const { return m_hWnd; }
  const std::vector<TRecordedMessage>& Messages() const { return m_messages; }
  void Clear() { m_messages.clear(); }
  // Dispatches this thread's messages until n are recorded or the deadline
  // passes; true when they are.
  bool WaitForCount(size_t nCount);
  // The recorded sequence against the expected one (see CompareMessages).
  std::string Compare(const std::vector<TExpectedMessage>& expected) const {
    return CompareMessages(expected, m_messages);
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd = nullptr;
  UINT m_nFirst;
  UINT m_nLast;
  std::vector<TRecordedMessage> m_messages;
};

}  // namespace testkit
