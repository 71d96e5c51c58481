// A reader of comma-separated files that hands every field and every row to
// a sink. Quoted fields may hold the separator, CR LF and doubled quotes.
#pragma once

#include <cstdio>

#include "afx/afxcoll.h"
#include "afx/afxstr.h"

namespace CsvFile {

class CCsvFileItf {
 public:
  // A complete row (rows and columns count from 0).
  virtual void OnRow(int nRow, const CStringArray& fields) = 0;
  // One complete field.
  virtual void OnField(int nRow, int nColumn, const CString& field) = 0;

 protected:
  ~CCsvFileItf() = default;
};

class CCsvFile {
 public:
  CCsvFile() = default;

  // Reads the file from its present position to its end. The last row is
  // delivered also when the file does not end with CR LF.
  void Parse(FILE* pFile, char chSeparator, CCsvFileItf* pSink);

 private:
  // Interprets the byte at p (with up to two further bytes before pEnd) and
  // returns how many bytes it consumed.
  int Step(const char* p, const char* pEnd);
  void EndField();
  void EndRow();
  void Finish();

  int m_nState = 0;  // 0 unquoted (or field start), 1 in quotes, 2 after the closing quote
  char m_chSeparator = ',';
  CString m_field;
  CStringArray m_row;
  int m_nRow = 0;
  int m_nColumn = 0;
  CCsvFileItf* m_pSink = nullptr;
};

}  // namespace CsvFile
