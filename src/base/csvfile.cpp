#include "base/csvfile.h"

#include <cstring>

namespace CsvFile {

namespace {

constexpr size_t kChunk = 1024;
// Bytes of look-ahead an interpretation may need after its own byte.
constexpr size_t kLookAhead = 2;

}  // namespace

void CCsvFile::Parse(FILE* pFile, char chSeparator, CCsvFileItf* pSink) {
  m_nState = 0;
  m_nRow = 0;
  m_nColumn = 0;
  m_chSeparator = chSeparator;
  m_pSink = pSink;
  m_field.Empty();
  m_row.RemoveAll();
  if (!pFile || !pSink) return;

  // The window holds unread bytes; it is refilled before a byte is read
  // whose look-ahead could reach past it, so a CR LF that straddles two
  // chunks is seen whole.
  char window[kChunk + kLookAhead];
  size_t nHave = 0;
  bool bEnd = false;
  for (;;) {
    if (!bEnd && nHave <= kLookAhead) {
      const size_t nRead = fread(window + nHave, 1, kChunk, pFile);
      if (nRead == 0) bEnd = true;
      nHave += nRead;
    }
    if (nHave == 0) break;
    size_t nUsed = 0;
    // Without more input coming, every byte may be read; otherwise stop
    // where the look-ahead would run past the window.
    const size_t nSafe = bEnd ? nHave : (nHave > kLookAhead ? nHave - kLookAhead : 0);
    while (nUsed < nSafe) nUsed += size_t(Step(window + nUsed, window + nHave));
    if (nUsed > nHave) nUsed = nHave;
    memmove(window, window + nUsed, nHave - nUsed);
    nHave -= nUsed;
    if (bEnd && nHave == 0) break;
  }
  Finish();
}

int CCsvFile::Step(const char* p, const char* pEnd) {
  const char ch = *p;
  const auto Next = [p, pEnd](int n) { return p + n < pEnd ? p[n] : '\0'; };
  const bool bHasNext = p + 1 < pEnd;
  const bool bHasNext2 = p + 2 < pEnd;
  switch (m_nState) {
    case 0:
      if (ch == '"') {
        m_field.Empty();
        m_nState = 1;
      } else if (ch == m_chSeparator) {
        EndField();
      } else if (ch == '\r' && bHasNext && Next(1) == '\n') {
        EndField();
        EndRow();
        return 2;
      } else {
        m_field += ch;
      }
      return 1;
    case 1:
      if (ch == '"') {
        if (bHasNext && Next(1) == '"') {
          m_field += '"';
          return 2;
        }
        EndField();
        m_nState = 2;
        return 1;
      }
      if (ch == '\r' && bHasNext2 && Next(1) == '\r' && Next(2) == '\n') {
        m_field += "\r\n";
        return 3;
      }
      m_field += ch;
      return 1;
    default:
      if (ch == m_chSeparator) {
        m_nState = 0;
      } else if (ch == '\r' && bHasNext && Next(1) == '\n') {
        EndRow();
        m_nState = 0;
        return 2;
      }
      return 1;
  }
}

void CCsvFile::EndField() {
  m_row.Add(m_field);
  m_pSink->OnField(m_nRow, m_nColumn, m_field);
  ++m_nColumn;
  m_field.Empty();
}

void CCsvFile::EndRow() {
  m_pSink->OnRow(m_nRow, m_row);
  ++m_nRow;
  m_nColumn = 0;
  m_row.RemoveAll();
}

// The end of the file ends the last row as a CR LF would, unless the file
// ended with one; a quoted field left open keeps what it collected.
void CCsvFile::Finish() {
  if (m_nState == 1 || (m_nState == 0 && (!m_field.IsEmpty() || !m_row.IsEmpty()))) EndField();
  if (!m_row.IsEmpty()) EndRow();
  m_nState = 0;
}

}  // namespace CsvFile
