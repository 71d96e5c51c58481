// The CSV reader on arbitrary bytes: the first byte picks the separator.
// Every field it delivers must also be in the row that follows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/csvfile.h"

namespace {

class CChecker : public CsvFile::CCsvFileItf {
 public:
  void OnField(int nRow, int nColumn, const CString&) override {
    if (nRow != m_nRow || nColumn != m_nColumns) abort();
    ++m_nColumns;
  }
  void OnRow(int nRow, const CStringArray& fields) override {
    if (nRow != m_nRow || fields.GetSize() != m_nColumns) abort();
    ++m_nRow;
    m_nColumns = 0;
  }

 private:
  int m_nRow = 0;
  INT_PTR m_nColumns = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  if (nSize == 0) return 0;
  FILE* pFile = fmemopen(const_cast<uint8_t*>(pData + 1), nSize - 1 ? nSize - 1 : 1, "rb");
  if (!pFile) return 0;
  if (nSize == 1) fgetc(pFile);  // an empty file
  CChecker checker;
  CsvFile::CCsvFile reader;
  reader.Parse(pFile, char(pData[0]), &checker);
  fclose(pFile);
  return 0;
}
