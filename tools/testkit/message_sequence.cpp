#include "testkit/message_sequence.h"

#include <cstdio>

#include "testkit/message_wait.h"

namespace testkit {

namespace {

std::string Describe(UINT nMessage, WPARAM wParam, LPARAM lParam, uint32_t nFlags = 0) {
  char szText[96];
  char szW[32] = "*";
  char szL[32] = "*";
  if (!(nFlags & TExpectedMessage::kAnyWParam)) snprintf(szW, sizeof(szW), "%llu", (unsigned long long)wParam);
  if (!(nFlags & TExpectedMessage::kAnyLParam)) snprintf(szL, sizeof(szL), "%lld", (long long)lParam);
  snprintf(szText, sizeof(szText), "0x%04X (%s, %s)", nMessage, szW, szL);
  return szText;
}

std::string Describe(const TExpectedMessage& row) { return Describe(row.nMessage, row.wParam, row.lParam, row.nFlags); }
std::string Describe(const TRecordedMessage& row) { return Describe(row.nMessage, row.wParam, row.lParam); }

bool Matches(const TExpectedMessage& expected, const TRecordedMessage& recorded) {
  return expected.nMessage == recorded.nMessage &&
         ((expected.nFlags & TExpectedMessage::kAnyWParam) || expected.wParam == recorded.wParam) &&
         ((expected.nFlags & TExpectedMessage::kAnyLParam) || expected.lParam == recorded.lParam);
}

bool ComesLater(UINT nMessage, const std::vector<TRecordedMessage>& recorded, size_t nFrom) {
  for (size_t j = nFrom; j < recorded.size(); ++j)
    if (recorded[j].nMessage == nMessage) return true;
  return false;
}

}  // namespace

std::string CompareMessages(const std::vector<TExpectedMessage>& expected,
                            const std::vector<TRecordedMessage>& recorded) {
  std::string report;
  auto note = [&report](size_t nRow, const std::string& text) {
    report += "row " + std::to_string(nRow) + ": " + text + "\n";
  };
  size_t i = 0, j = 0;
  while (i < expected.size() && j < recorded.size()) {
    const TExpectedMessage& want = expected[i];
    const TRecordedMessage& got = recorded[j];
    if (Matches(want, got)) {
      ++i, ++j;
    } else if (want.nFlags & TExpectedMessage::kOptional) {
      ++i;
    } else if (want.nMessage == got.nMessage) {
      note(i, "expected " + Describe(want) + ", got " + Describe(got));
      ++i, ++j;
    } else if (ComesLater(want.nMessage, recorded, j + 1)) {
      note(i, "unexpected " + Describe(got));
      ++j;
    } else {
      note(i, "missing " + Describe(want));
      ++i;
    }
  }
  for (; i < expected.size(); ++i)
    if (!(expected[i].nFlags & TExpectedMessage::kOptional)) note(i, "missing " + Describe(expected[i]));
  for (; j < recorded.size(); ++j) note(expected.size(), "unexpected " + Describe(recorded[j]));
  return report;
}

namespace {

const char kRecorderClass[] = "PhonaroTestMessageRecorder";

}  // namespace

CMessageRecorder::CMessageRecorder(UINT nFirst, UINT nLast) : m_nFirst(nFirst), m_nLast(nLast) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kRecorderClass;
  RegisterClassA(&wc);  // fails harmlessly once the class exists
  m_hWnd = CreateWindowExA(0, kRecorderClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
}

CMessageRecorder::~CMessageRecorder() {
  if (m_hWnd) DestroyWindow(m_hWnd);
}

bool CMessageRecorder::WaitForCount(size_t nCount) {
  return PumpMessagesUntil([&] { return m_messages.size() >= nCount; });
}

LRESULT CALLBACK CMessageRecorder::WindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
  if (nMessage == WM_NCCREATE) {
    auto* pCreate = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
  }
  auto* pThis = reinterpret_cast<CMessageRecorder*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  if (pThis && nMessage >= pThis->m_nFirst && nMessage <= pThis->m_nLast) {
    pThis->m_messages.push_back({nMessage, wParam, lParam});
    return 0;
  }
  return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

}  // namespace testkit
