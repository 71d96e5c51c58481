/*
 * Translates names between Windows-1252 and the bytes clients use, replacing text in place from
 * one table for each direction. EncodeName also turns spaces into &, which keeps a name a single
 * word on a command line. DecodeName reverses both steps, while DecodeNameBytes leaves & alone.
 */
#include "desktopapi/name_codec.h"

namespace {

struct TByteRow {
  const char* pszFrom;
  const char* pszTo;
};

// Windows-1252 byte to wire bytes. Rows 27 to 31 are not UTF-8; clients
// rely on them as they are.
const TByteRow kEncodeRows[] = {
    {"\xE9", "\xC3\xA9"}, {"\xE2", "\xC3\xA2"}, {"\xE4", "\xC3\xA4"}, {"\xE0", "\xC3\xA0"},
    {"\xE5", "\xC3\xA5"}, {"\xE7", "\xC3\xA7"}, {"\xEA", "\xC3\xAA"}, {"\xEB", "\xC3\xAB"},
    {"\xE8", "\xC3\xA8"}, {"\xEF", "\xC3\xAF"}, {"\xEE", "\xC3\xAE"}, {"\xEC", "\xC3\xAC"},
    {"\xC4", "\xC3\x84"}, {"\xC5", "\xC3\x85"}, {"\xC9", "\xC3\x89"}, {"\xE6", "\xC3\xA6"},
    {"\xC6", "\xC3\x86"}, {"\xF4", "\xC3\xB4"}, {"\xF6", "\xC3\xB6"}, {"\xF2", "\xC3\xB2"},
    {"\xFB", "\xC3\xBB"}, {"\xF9", "\xC3\xB9"}, {"\xFF", "\xC3\xBF"}, {"\xD6", "\xC3\x96"},
    {"\xDC", "\xC3\x9C"}, {"\xA3", "\xC2\xA3"}, {"\xE1", "\xC6\x92"}, {"\xFC", "\xC3\xA1"},
    {"\xC7", "\xC3\xBC"}, {"\x80", "\xC3\x87"}, {"\x83", "\xA7"},
};

// Wire bytes back to Windows-1252, the mirror of the rows above (with a few
// pairs that only arrive).
const TByteRow kDecodeRows[] = {
    {"\xC3\x83\xC2", "\xC3"}, {"\xC3\xAB", "\xEB"}, {"\xC3\xA9", "\xE9"}, {"\xC3\xA2", "\xE2"},
    {"\xC3\xA4", "\xE4"},     {"\xC3\xA0", "\xE0"}, {"\xC3\xA5", "\xE5"}, {"\xC3\xA7", "\xE7"},
    {"\xC3\xAA", "\xEA"},     {"\xC3\xA8", "\xE8"}, {"\xC3\xAF", "\xEF"}, {"\xC3\xAE", "\xEE"},
    {"\xC3\xAC", "\xEC"},     {"\xC3\x84", "\xC4"}, {"\xC3\x85", "\xC5"}, {"\xC3\x89", "\xC9"},
    {"\xC3\xA6", "\xE6"},     {"\xC3\x86", "\xC6"}, {"\xC3\xB4", "\xF4"}, {"\xC3\xB6", "\xF6"},
    {"\xC3\xB2", "\xF2"},     {"\xC3\xBB", "\xFB"}, {"\xC3\xB9", "\xF9"}, {"\xC3\xBF", "\xFF"},
    {"\xC3\x96", "\xD6"},     {"\xC3\x9C", "\xDC"}, {"\xC2\xA2", "\xA2"}, {"\xC2\xA3", "\xA3"},
    {"\xC2\xA5", "\xA5"},     {"\xC6\x92", "\xE1"}, {"\xC3\xA1", "\xFC"}, {"\xC3\xBC", "\xC7"},
    {"\xC3\x87", "\x80"},     {"\xA7", "\x83"},
};

// Each row runs over the whole text and sees what earlier rows wrote, so row order matters.
// Encoding must handle \xC6 before \xE1, whose output contains \xC6. Decoding must leave the
// single \xA7 until last, because the pair \xC3\xA7 ends in that byte.
template <size_t N>
void ApplyRows(CString& strText, const TByteRow (&aRows)[N]) {
  for (const TByteRow& row : aRows) strText.Replace(row.pszFrom, row.pszTo);
}

}  // namespace

void EncodeName(CString& strText) {
  ApplyRows(strText, kEncodeRows);
  // An & already in the name is not marked, so decoding returns it as a space.
  strText.Replace(' ', '&');
}

void DecodeNameBytes(CString& strText) { ApplyRows(strText, kDecodeRows); }

void DecodeName(CString& strText) {
  DecodeNameBytes(strText);
  strText.Replace('&', ' ');
}
