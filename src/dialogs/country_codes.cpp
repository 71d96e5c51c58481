#include "dialogs/country_codes.h"

#include <algorithm>
#include <iterator>

#include "records/country_table.h"

namespace {

// One table row; the third character of szAlpha2 holds the terminating zero, which lets the array
// be used as a C string.
struct TAlpha2Row {
  int32_t nCode;
  char szAlpha2[3];
};

// ISO 3166-1 as it stood at the end of 2006, in ascending numeric order,
// for the countries the country table names. The flag picture knows the
// United Kingdom as "uk"; Aland and Guernsey have no flag there.
constexpr TAlpha2Row kAlpha2[] = {
    {4, "af"},   {8, "al"},   {10, "aq"},  {12, "dz"},  {16, "as"},  {20, "ad"},  {24, "ao"},  {28, "ag"},
    {31, "az"},  {32, "ar"},  {36, "au"},  {40, "at"},  {44, "bs"},  {48, "bh"},  {50, "bd"},  {51, "am"},
    {52, "bb"},  {56, "be"},  {60, "bm"},  {64, "bt"},  {68, "bo"},  {70, "ba"},  {72, "bw"},  {74, "bv"},
    {76, "br"},  {84, "bz"},  {86, "io"},  {90, "sb"},  {92, "vg"},  {96, "bn"},  {100, "bg"}, {104, "mm"},
    {108, "bi"}, {112, "by"}, {116, "kh"}, {120, "cm"}, {124, "ca"}, {132, "cv"}, {136, "ky"}, {140, "cf"},
    {144, "lk"}, {148, "td"}, {152, "cl"}, {156, "cn"}, {158, "tw"}, {162, "cx"}, {166, "cc"}, {170, "co"},
    {174, "km"}, {175, "yt"}, {178, "cg"}, {180, "cd"}, {184, "ck"}, {188, "cr"}, {191, "hr"}, {192, "cu"},
    {196, "cy"}, {203, "cz"}, {204, "bj"}, {208, "dk"}, {212, "dm"}, {214, "do"}, {218, "ec"}, {222, "sv"},
    {226, "gq"}, {231, "et"}, {232, "er"}, {233, "ee"}, {234, "fo"}, {238, "fk"}, {239, "gs"}, {242, "fj"},
    {246, "fi"}, {250, "fr"}, {254, "gf"}, {258, "pf"}, {260, "tf"}, {262, "dj"}, {266, "ga"}, {268, "ge"},
    {270, "gm"}, {275, "ps"}, {276, "de"}, {288, "gh"}, {292, "gi"}, {296, "ki"}, {300, "gr"}, {304, "gl"},
    {308, "gd"}, {312, "gp"}, {316, "gu"}, {320, "gt"}, {324, "gn"}, {328, "gy"}, {332, "ht"}, {334, "hm"},
    {336, "va"}, {340, "hn"}, {344, "hk"}, {348, "hu"}, {352, "is"}, {356, "in"}, {360, "id"}, {364, "ir"},
    {368, "iq"}, {372, "ie"}, {376, "il"}, {380, "it"}, {384, "ci"}, {388, "jm"}, {392, "jp"}, {398, "kz"},
    {400, "jo"}, {404, "ke"}, {408, "kp"}, {410, "kr"}, {414, "kw"}, {417, "kg"}, {418, "la"}, {422, "lb"},
    {426, "ls"}, {428, "lv"}, {430, "lr"}, {434, "ly"}, {438, "li"}, {440, "lt"}, {442, "lu"}, {446, "mo"},
    {450, "mg"}, {454, "mw"}, {458, "my"}, {462, "mv"}, {466, "ml"}, {470, "mt"}, {474, "mq"}, {478, "mr"},
    {480, "mu"}, {484, "mx"}, {492, "mc"}, {496, "mn"}, {498, "md"}, {499, "me"}, {500, "ms"}, {504, "ma"},
    {508, "mz"}, {512, "om"}, {516, "na"}, {520, "nr"}, {524, "np"}, {528, "nl"}, {530, "an"}, {533, "aw"},
    {540, "nc"}, {548, "vu"}, {554, "nz"}, {558, "ni"}, {562, "ne"}, {566, "ng"}, {570, "nu"}, {574, "nf"},
    {578, "no"}, {580, "mp"}, {581, "um"}, {583, "fm"}, {584, "mh"}, {585, "pw"}, {586, "pk"}, {591, "pa"},
    {598, "pg"}, {600, "py"}, {604, "pe"}, {608, "ph"}, {612, "pn"}, {616, "pl"}, {620, "pt"}, {624, "gw"},
    {626, "tl"}, {630, "pr"}, {634, "qa"}, {638, "re"}, {642, "ro"}, {643, "ru"}, {646, "rw"}, {654, "sh"},
    {659, "kn"}, {660, "ai"}, {662, "lc"}, {666, "pm"}, {670, "vc"}, {674, "sm"}, {678, "st"}, {682, "sa"},
    {686, "sn"}, {688, "rs"}, {690, "sc"}, {694, "sl"}, {702, "sg"}, {703, "sk"}, {704, "vn"}, {705, "si"},
    {706, "so"}, {710, "za"}, {716, "zw"}, {724, "es"}, {732, "eh"}, {736, "sd"}, {740, "sr"}, {744, "sj"},
    {748, "sz"}, {752, "se"}, {756, "ch"}, {760, "sy"}, {762, "tj"}, {764, "th"}, {768, "tg"}, {772, "tk"},
    {776, "to"}, {780, "tt"}, {784, "ae"}, {788, "tn"}, {792, "tr"}, {795, "tm"}, {796, "tc"}, {798, "tv"},
    {800, "ug"}, {804, "ua"}, {807, "mk"}, {818, "eg"}, {826, "uk"}, {832, "je"}, {833, "im"}, {834, "tz"},
    {840, "us"}, {850, "vi"}, {854, "bf"}, {858, "uy"}, {860, "uz"}, {862, "ve"}, {876, "wf"}, {882, "ws"},
    {887, "ye"}, {894, "zm"},
};

// A binary search, so a row added out of ascending order could make codes unfindable. lower_bound
// gives the first row whose code is not less than nCode: 826 lands on its own row, whereas 831
// lands on 832 and is refused by the equality test.
const TAlpha2Row* FindAlpha2(int32_t nCode) {
  const auto* pEnd = std::end(kAlpha2);
  const auto* p = std::lower_bound(std::begin(kAlpha2), pEnd, nCode,
                                   [](const TAlpha2Row& row, int32_t n) { return row.nCode < n; });
  // The end test must come first: for 895, above the last code 894, p equals pEnd and must not be
  // dereferenced.
  return p != pEnd && p->nCode == nCode ? p : nullptr;
}

}  // namespace

CString CountryCodeToAlpha2(int32_t nCode) {
  const TAlpha2Row* pRow = FindAlpha2(nCode);
  return pRow ? CString(pRow->szAlpha2) : CString("??");
}

bool IsValidCountryCode(int32_t nCode) {
  const CString strInvalid("invalid");
  // The fallback text serves as the marker: the lookup is handed "invalid" for a code it cannot
  // name, and getting it back means the code is unknown. The text must therefore never be a real
  // country name.
  return CountryNameFromCode(nCode, strInvalid) != strInvalid;
}

// The first letter picks the column and the second the row, both counted from 0. Code 276 is "de",
// so the cell is column 3, row 4; code 826 is "uk", column 20, row 10.
bool FlagCellOfCountry(int32_t nCode, TFlagCell& cell) {
  const TAlpha2Row* pRow = FindAlpha2(nCode);
  if (!pRow) return false;
  const char x = pRow->szAlpha2[0];
  const char y = pRow->szAlpha2[1];
  // Keeps both indexes within 0 to 25 should a row ever hold something other than lowercase
  // letters. On either false return the cell is left untouched.
  if (x < 'a' || x > 'z' || y < 'a' || y > 'z') return false;
  cell.nColumn = x - 'a';
  cell.nRow = y - 'a';
  return true;
}
