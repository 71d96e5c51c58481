/*
 * Answers three questions from fixed tables: how a country is dialled, which country a phone
 * number belongs to, and what a country is called. The first and the last go through FindRow, a
 * binary search over kCountries by country code. Phone numbers go through CPrefixList, which is
 * built on first use from the same rows plus kSharedCodeOwners and kLongerPrefixes, and which
 * picks the longest prefix that the number starts with. The tables are constant and the list does
 * not change once built, so lookups leave nothing behind for later ones.
 */
#include "records/country_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The dialling data of one country. No string in the table is null: a missing prefix or code is
// "", so the functions below compare and copy the strings without a null check.
struct TCountryRow {
  int32_t nCode;
  const char* pszName;
  const char* pszInternationalPrefix;
  // Not always a single digit: it is "06" for 348, "01" for 484 and empty for 208.
  const char* pszTrunkPrefix;
  // Digits alone, without a plus sign. It can reach past the shared "1", as "1242" for 44 does,
  // and it is empty for six rows, which a phone number cannot reach through their own code.
  const char* pszCallingCode;
  // Stored for each row because it does not follow from the trunk prefix: 20 has "0" and kPlain,
  // while 380 has an empty prefix and kTrunk.
  EDialingClass eClass;
};

// Short names that keep each table row on one line. The rows marked kNone are 260, 334, 581, 744
// and 833, and all five have an empty calling code.
constexpr EDialingClass kNone = eDialingNoCallingCode;
constexpr EDialingClass kTrunk = eDialingTrunkPrefix;
constexpr EDialingClass kPlain = eDialingNoTrunkPrefix;
// Used by the row of 832 alone, so that its dialling answer equals the one GetCountryDialingInfo
// gives for a code without a row.
constexpr EDialingClass kUnlisted = eDialingUnknownCountry;
// Used by row 10 alone, which does have a calling code, "672".
constexpr EDialingClass kCodeOnly = eDialingNoNationalNumbers;

// One row per named country, in ascending code order. Jersey has a name and
// no dialling row: its row holds exactly what an unlisted code gets.
constexpr TCountryRow kCountries[] = {
    {4, "Afghanistan", "00", "0", "93", kTrunk},
    {8, "Albania", "00", "0", "355", kTrunk},
    {10, "Antarctica", "00", "0", "672", kCodeOnly},
    {12, "Algeria", "00", "7", "213", kTrunk},
    {16, "American Samoa", "011", "1", "1684", kTrunk},
    {20, "Andorra", "00", "0", "376", kPlain},
    {24, "Angola", "00", "0", "244", kTrunk},
    {28, "Antigua and Barbuda", "011", "1", "1268", kTrunk},
    {31, "Azerbaijan", "00", "8", "994", kTrunk},
    {32, "Argentina", "00", "0", "54", kTrunk},
    {36, "Australia", "00", "0", "61", kTrunk},
    {40, "Austria", "00", "0", "43", kTrunk},
    {44, "Bahamas", "011", "1", "1242", kTrunk},
    {48, "Bahrain", "00", "", "973", kPlain},
    {50, "Bangladesh", "00", "0", "880", kTrunk},
    {51, "Armenia", "00", "8", "374", kTrunk},
    {52, "Barbados", "011", "1", "1246", kTrunk},
    {56, "Belgium", "00", "0", "32", kTrunk},
    {60, "Bermuda", "011", "1", "1441", kTrunk},
    {64, "Bhutan", "00", "", "975", kPlain},
    {68, "Bolivia", "00", "0", "591", kTrunk},
    {70, "Bosnia and Herzegovina", "00", "0", "387", kTrunk},
    {72, "Botswana", "00", "", "267", kPlain},
    {74, "Bouvet Island", "00", "", "47", kTrunk},
    {76, "Brazil", "00", "0", "55", kTrunk},
    {84, "Belize", "00", "0", "501", kTrunk},
    {86, "British Indian Ocean Territory", "00", "", "246", kPlain},
    {90, "Solomon Islands", "00", "", "677", kPlain},
    {92, "Virgin Islands (British)", "011", "1", "1284", kTrunk},
    {96, "Brunei Darussalam", "00", "0", "673", kTrunk},
    {100, "Bulgaria", "00", "0", "359", kTrunk},
    {104, "Myanmar", "00", "", "95", kPlain},
    {108, "Burundi", "00", "", "257", kPlain},
    {112, "Belarus", "810", "8", "375", kTrunk},
    {116, "Cambodia", "00", "0", "855", kTrunk},
    {120, "Cameroon", "00", "", "237", kPlain},
    {124, "Canada", "011", "1", "1", kTrunk},
    {132, "Cape Verde", "0", "", "238", kPlain},
    {136, "Cayman Islands", "011", "1", "1345", kTrunk},
    {140, "Central African Republic", "00", "", "236", kPlain},
    {144, "Sri Lanka", "00", "0", "94", kTrunk},
    {148, "Chad", "15", "", "235", kPlain},
    {152, "Chile", "00", "0", "56", kTrunk},
    {156, "China", "00", "0", "86", kTrunk},
    {158, "Taiwan", "00", "", "886", kPlain},
    {162, "Christmas Island", "00", "0", "61", kTrunk},
    {166, "Cocos (Keeling) Islands", "00", "0", "61", kTrunk},
    {170, "Colombia", "00", "0", "57", kTrunk},
    {174, "Comoros", "00", "", "269", kPlain},
    {175, "Mayotte", "00", "", "269", kPlain},
    {178, "Congo", "00", "", "242", kPlain},
    {180, "Congo (Democratic Republic)", "00", "", "243", kTrunk},
    {184, "Cook Islands", "00", "00", "682", kTrunk},
    {188, "Costa Rica", "00", "", "506", kPlain},
    {191, "Croatia", "00", "0", "385", kTrunk},
    {192, "Cuba", "119", "0", "53", kTrunk},
    {196, "Cyprus", "00", "", "357", kTrunk},
    {203, "Czech Republic", "00", "", "420", kTrunk},
    {204, "Benin", "00", "", "229", kPlain},
    {208, "Denmark", "00", "", "45", kPlain},
    {212, "Dominica", "011", "1", "1767", kTrunk},
    {214, "Dominican Republic", "011", "1", "1", kTrunk},
    {218, "Ecuador", "00", "0", "593", kTrunk},
    {222, "El Salvador", "00", "", "503", kPlain},
    {226, "Equatorial Guinea", "00", "", "240", kPlain},
    {231, "Ethiopia", "00", "0", "251", kTrunk},
    {232, "Eritrea", "00", "0", "291", kTrunk},
    {233, "Estonia", "00", "", "372", kTrunk},
    {234, "Faroe Islands", "00", "", "298", kPlain},
    {238, "Falkland Islands (Malvinas)", "00", "", "500", kPlain},
    {239, "South Georgia and the South Sandwich Islands", "810", "8", "995", kTrunk},
    {242, "Fiji", "00", "", "679", kPlain},
    {246, "Finland", "00", "0", "358", kTrunk},
    {250, "France", "00", "0", "33", kTrunk},
    {254, "French Guiana", "011", "", "594", kPlain},
    {258, "French Polynesia", "00", "", "689", kPlain},
    {260, "French Southern Territories", "00", "0", "", kNone},
    {262, "Djibouti", "00", "", "253", kPlain},
    {266, "Gabon", "00", "", "241", kPlain},
    {268, "Georgia", "810", "8", "995", kTrunk},
    {270, "Gambia", "00", "", "220", kPlain},
    {275, "Palestina", "00", "0", "970", kTrunk},
    {276, "Germany", "00", "0", "49", kTrunk},
    {288, "Ghana", "00", "", "233", kPlain},
    {292, "Gibraltar", "00", "", "350", kPlain},
    {296, "Kiribati", "00", "0", "686", kTrunk},
    {300, "Greece", "00", "", "30", kTrunk},
    {304, "Greenland", "00", "", "299", kPlain},
    {308, "Grenada", "011", "1", "1473", kTrunk},
    {312, "Guadeloupe", "00", "", "590", kPlain},
    {316, "Guam", "011", "1", "1671", kTrunk},
    {320, "Guatemala", "00", "", "502", kTrunk},
    {324, "Guinea", "00", "0", "224", kTrunk},
    {328, "Guyana", "00", "0", "592", kTrunk},
    {332, "Haiti", "00", "0", "509", kTrunk},
    {334, "Heard Island and Mcdonald Islands", "00", "0", "", kNone},
    {336, "Vatican City State (Holy See)", "00", "", "39", kPlain},
    {340, "Honduras", "00", "0", "504", kTrunk},
    {344, "Hong Kong", "00", "", "852", kTrunk},
    {348, "Hungary", "00", "06", "36", kTrunk},
    {352, "Iceland", "00", "0", "354", kTrunk},
    {356, "India", "00", "0", "91", kTrunk},
    {360, "Indonesia", "00", "0", "62", kTrunk},
    {364, "Iran", "00", "0", "98", kTrunk},
    {368, "Iraq", "00", "0", "964", kTrunk},
    {372, "Ireland", "00", "0", "353", kTrunk},
    {376, "Israel", "00", "0", "972", kTrunk},
    {380, "Italy", "00", "", "39", kTrunk},
    {384, "Cote DIvoire", "00", "0", "225", kTrunk},
    {388, "Jamaica", "011", "1", "1876", kTrunk},
    {392, "Japan", "00", "0", "81", kTrunk},
    {398, "Kazakhstan", "810", "8", "7", kTrunk},
    {400, "Jordan", "00", "0", "962", kTrunk},
    {404, "Kenya", "000", "0", "254", kTrunk},
    {408, "North Korea", "00", "0", "850", kTrunk},
    {410, "South Korea", "00", "0", "82", kTrunk},
    {414, "Kuwait", "00", "0", "965", kTrunk},
    {417, "Kyrgyzstan", "00", "0", "996", kTrunk},
    {418, "Laos", "00", "0", "856", kTrunk},
    {422, "Lebanon", "00", "0", "961", kTrunk},
    {426, "Lesotho", "00", "0", "266", kTrunk},
    {428, "Latvia", "00", "8", "371", kPlain},
    {430, "Liberia", "00", "22", "231", kTrunk},
    {434, "Libyan Arab Jamahiriya", "00", "0", "218", kTrunk},
    {438, "Liechtenstein", "00", "", "423", kTrunk},
    {440, "Lithuania", "00", "8", "370", kTrunk},
    {442, "Luxembourg", "00", "", "352", kTrunk},
    {446, "Macao", "00", "0", "853", kTrunk},
    {450, "Madagascar", "00", "0", "261", kTrunk},
    {454, "Malawi", "00", "", "265", kPlain},
    {458, "Malaysia", "00", "0", "60", kTrunk},
    {462, "Maldives", "00", "0", "960", kTrunk},
    {466, "Mali", "00", "0", "223", kTrunk},
    {470, "Malta", "00", "21", "356", kTrunk},
    {474, "Martinique", "00", "0", "596", kTrunk},
    {478, "Mauritania", "00", "0", "222", kTrunk},
    {480, "Mauritius", "020", "1", "230", kTrunk},
    {484, "Mexico", "00", "01", "52", kTrunk},
    {492, "Monaco", "00", "0", "377", kTrunk},
    {496, "Mongolia", "00", "0", "976", kTrunk},
    {498, "Moldavia", "00", "0", "373", kTrunk},
    {499, "Montenegro", "99", "0", "382", kTrunk},
    {500, "Montserrat", "011", "1", "1664", kTrunk},
    {504, "Morocco", "00", "", "212", kPlain},
    {508, "Mozambique", "00", "0", "258", kTrunk},
    {512, "Oman", "00", "0", "968", kTrunk},
    {516, "Namibia", "00", "0", "261", kTrunk},
    {520, "Nauru", "00", "0", "674", kTrunk},
    {524, "Nepal", "00", "0", "977", kTrunk},
    {528, "Netherlands", "00", "0", "31", kTrunk},
    {530, "Netherlands Antilles", "00", "0", "599", kTrunk},
    {533, "Aruba", "00", "", "297", kPlain},
    {540, "New Caledonia", "00", "0", "687", kTrunk},
    {548, "Vanuatu", "011", "", "678", kPlain},
    {554, "New Zealand", "00", "0", "64", kTrunk},
    {558, "Nicaragua", "00", "0", "505", kTrunk},
    {562, "Niger", "00", "0", "227", kTrunk},
    {566, "Nigeria", "00", "0", "234", kTrunk},
    {570, "Niue", "00", "", "683", kTrunk},
    {574, "Norfolk Island", "00", "", "672", kTrunk},
    {578, "Norway", "00", "", "47", kTrunk},
    {580, "Northern Mariana Islands", "011", "1", "1670", kTrunk},
    {581, "United States Minor Outlying Islands", "00", "0", "", kNone},
    {583, "Micronesia", "011", "1", "691", kTrunk},
    {584, "Marshall Islands", "011", "1", "692", kTrunk},
    {585, "Palau", "011", "", "680", kPlain},
    {586, "Pakistan", "00", "0", "92", kTrunk},
    {591, "Panama", "00", "0", "507", kTrunk},
    {598, "Papua New Guinea", "05", "0", "675", kPlain},
    {600, "Paraguay", "00", "0", "595", kTrunk},
    {604, "Peru", "00", "0", "51", kTrunk},
    {608, "Philippines", "00", "0", "63", kTrunk},
    {612, "Pitcairn", "00", "0", "64", kTrunk},
    {616, "Poland", "00", "0", "48", kTrunk},
    {620, "Portugal", "00", "", "351", kTrunk},
    {624, "Guinea-Bissau", "00", "", "245", kPlain},
    {626, "Timor-Leste", "00", "", "670", kPlain},
    {630, "Puerto Rico", "011", "1", "1", kTrunk},
    {634, "Qatar", "00", "0", "974", kTrunk},
    {638, "Reunion", "00", "0", "262", kTrunk},
    {642, "Romania", "00", "0", "40", kTrunk},
    {643, "Russian Federation", "810", "8", "7", kTrunk},
    {646, "Rwanda", "00", "0", "250", kTrunk},
    {654, "Saint Helena", "00", "", "290", kPlain},
    {659, "Saint Kitts and Nevis", "011", "1", "1869", kTrunk},
    {660, "Anguilla", "011", "1", "1264", kTrunk},
    {662, "Saint Lucia", "011", "1", "1758", kTrunk},
    {666, "Saint Pierre and Miquelon", "00", "0", "508", kTrunk},
    {670, "Saint Vincent and the Grenadines", "011", "1", "1784", kTrunk},
    {674, "San Marino", "00", "0", "378", kTrunk},
    {678, "Sao Tome and Principe", "00", "0", "239", kTrunk},
    {682, "Saudi Arabia", "00", "0", "966", kTrunk},
    {686, "Senegal", "00", "0", "221", kTrunk},
    {688, "Serbia", "99", "0", "381", kTrunk},
    {690, "Seychelles", "00", "0", "248", kTrunk},
    {694, "Sierra Leone", "00", "0", "232", kTrunk},
    {702, "Singapore", "00", "", "65", kTrunk},
    {703, "Slovakia", "00", "0", "421", kTrunk},
    {704, "Vietnam", "00", "0", "84", kTrunk},
    {705, "Slovenia", "00", "0", "386", kTrunk},
    {706, "Somalia", "00", "", "252", kPlain},
    {710, "South Africa", "00", "0", "27", kTrunk},
    {716, "Zimbabwe", "00", "0", "263", kTrunk},
    {724, "Spain", "00", "", "34", kTrunk},
    {732, "Western Sahara", "00", "", "212", kPlain},
    {736, "Sudan", "00", "0", "249", kTrunk},
    {740, "Suriname", "00", "", "597", kPlain},
    {744, "Svalbard and Jan Mayen", "00", "0", "", kNone},
    {748, "Swaziland", "00", "", "268", kPlain},
    {752, "Sweden", "00", "0", "46", kTrunk},
    {756, "Switzerland", "00", "0", "41", kTrunk},
    {760, "Syrian Arab Republic", "00", "0", "963", kTrunk},
    {762, "Tajikistan", "810", "8", "992", kTrunk},
    {764, "Thailand", "00", "0", "66", kTrunk},
    {768, "Togo", "00", "", "228", kPlain},
    {772, "Tokelau", "00", "", "690", kPlain},
    {776, "Tonga", "00", "", "676", kPlain},
    {780, "Trinidad and Tobago", "011", "1", "1868", kTrunk},
    {784, "United Arab Emirates", "00", "", "971", kTrunk},
    {788, "Tunisia", "00", "0", "216", kTrunk},
    {792, "Turkey", "00", "0", "90", kTrunk},
    {795, "Turkmenistan", "810", "8", "993", kTrunk},
    {796, "Turks and Caicos Islands", "011", "1", "1649", kTrunk},
    {798, "Tuvalu", "00", "", "688", kPlain},
    {800, "Uganda", "00", "0", "256", kTrunk},
    {804, "Ukraine", "810", "8", "380", kTrunk},
    {807, "Macedonia", "00", "0", "389", kTrunk},
    {818, "Egypt", "00", "0", "20", kTrunk},
    {826, "United Kingdom", "00", "0", "44", kTrunk},
    {832, "Jersey", "00", "0", "", kUnlisted},
    {833, "Isle of Man", "00", "0", "", kNone},
    {834, "Tanzania", "00", "0", "255", kTrunk},
    {840, "United States", "011", "1", "1", kTrunk},
    {850, "Virgin Islands (U.S.)", "011", "1", "1340", kTrunk},
    {854, "Burkina Faso", "00", "", "226", kPlain},
    {858, "Uruguay", "00", "0", "598", kTrunk},
    {860, "Uzbekistan", "810", "8", "998", kTrunk},
    {862, "Venezuela", "00", "0", "58", kTrunk},
    {876, "Wallis and Futuna", "19", "", "681", kPlain},
    {882, "Samoa", "0", "0", "685", kTrunk},
    {887, "Yemen", "00", "0", "967", kTrunk},
    {894, "Zambia", "00", "0", "260", kTrunk},
};

// Calling codes that several rows carry, and the country each belongs to
// when a number is matched to its country.
constexpr struct {
  // Compared with a row's whole calling code, so the entry "1" covers 124, 214, 630 and 840 but
  // leaves "1242" to its own row. Each code stands here once. A shared code without an entry would
  // go to its row with the lowest country code, because rows are added in ascending order and Add
  // keeps the first.
  const char* pszCallingCode;
  // The code of a row in kCountries, so a country found from a number also has a name and dialling
  // data.
  int32_t nCountry;
} kSharedCodeOwners[] = {
    {"1", 840},   {"7", 643},   {"39", 380},  {"47", 578},  {"61", 166},  {"64", 612},
    {"212", 504}, {"261", 450}, {"269", 174}, {"672", 10},  {"995", 268},
};

// Prefixes longer than a calling code that pick a country of their own.
constexpr struct {
  // Needed where the row's own calling code cannot lead to the country. Row 630 carries just "1",
  // which belongs to 840, so its numbers are recognised by "1787" and "1939"; row 833 has no
  // calling code at all and is reached through "441624".
  const char* pszPrefix;
  int32_t nCountry;
} kLongerPrefixes[] = {
    {"441624", 833}, {"1787", 630}, {"1939", 630}, {"1809", 214}, {"1829", 214}, {"379", 336}, {"618", 162},
};

// Returns the row of a country code, or nullptr when the table has none. The binary search relies
// on the ascending order of kCountries: a row added out of place could hide itself or its
// neighbours.
const TCountryRow* FindRow(int32_t nCountry) {
  const TCountryRow* pEnd = kCountries + sizeof kCountries / sizeof kCountries[0];
  // Yields the first row whose code is not below nCountry, which need not be a match: 5 lands on
  // row 8, and 895 lands on pEnd.
  const TCountryRow* pRow =
      std::lower_bound(kCountries, pEnd, nCountry, [](const TCountryRow& row, int32_t n) { return row.nCode < n; });
  // The end test has to come first, since pEnd points past the last row and must not be read.
  return pRow != pEnd && pRow->nCode == nCountry ? pRow : nullptr;
}

// One entry of the prefix list: the leading digits of a number and the country they select.
struct TPrefix {
  std::string strDigits;
  int32_t nCountry;
  // Orders by the digits as text, so "1" < "1242" < "20". The country takes no part, which lets
  // Find search with a key that has none.
  bool operator<(const TPrefix& other) const { return strDigits < other.strDigits; }
};

// The calling-code prefixes, built once from the rows: every calling code
// of the table, shared ones given to their owner, and the longer prefixes.
// Sorted, so that a prefix of each length is found by binary search.
class CPrefixList {
 public:
  // Fills the list in three steps: the rows, then the longer prefixes, then the sort. The sort
  // comes last because Add appends at the end, and Find's binary search would miss entries in an
  // unsorted list.
  CPrefixList() {
    for (const TCountryRow& row : kCountries) {
      // An empty code would only add an entry that Find cannot reach, as it stops at length 1.
      if (!*row.pszCallingCode) continue;
      int32_t nCountry = row.nCode;
      // Replaces the row's country by the owner of a shared code. Row 124 with "1" is therefore
      // entered as 840, and the later rows with "1" produce the same pair, so it makes no
      // difference which of them is added first.
      for (const auto& owner : kSharedCodeOwners)
        if (std::strcmp(owner.pszCallingCode, row.pszCallingCode) == 0) nCountry = owner.nCountry;
      Add(row.pszCallingCode, nCountry);
    }
    // Added after the rows, so a prefix equal to a row's calling code would be dropped by Add and
    // the row's country would stay.
    for (const auto& prefix : kLongerPrefixes) Add(prefix.pszPrefix, prefix.nCountry);
    std::sort(m_prefixes.begin(), m_prefixes.end());
  }

  // Looks for the longest known prefix at the start of strNumber. The number has to begin with the
  // calling code itself: "+49" and "0049" find nothing, because no prefix starts with a plus sign
  // or a zero. On false, nCountry keeps its former value.
  bool Find(const std::string& strNumber, int32_t& nCountry) const {
    // Going from long to short lets a specific prefix win over a general one. For "1787555" the
    // tries are "178755", "17875" and "1787", which gives 630 before "1" could give 840. Starting
    // at the smaller of the two lengths skips tries that cannot match, and an empty number skips
    // the loop altogether.
    for (size_t nLength = std::min(m_nLongest, strNumber.size()); nLength > 0; --nLength) {
      // The 0 is a filler, as the comparison looks at the digits alone.
      const TPrefix key{strNumber.substr(0, nLength), 0};
      const auto it = std::lower_bound(m_prefixes.begin(), m_prefixes.end(), key);
      // The search returns the first entry not below the key, so equality has to be checked:
      // "17875" lands on "1809", which is no match.
      if (it != m_prefixes.end() && it->strDigits == key.strDigits) {
        nCountry = it->nCountry;
        return true;
      }
    }
    return false;
  }

  // The entries are in text order of their digits, each prefix once. The reference stays valid as
  // long as the list itself.
  const std::vector<TPrefix>& Prefixes() const { return m_prefixes; }

 private:
  // Adds a prefix unless it is already there, so the first country given for it stays. The search
  // is linear because the list is not sorted until the constructor has added everything.
  void Add(const char* pszDigits, int32_t nCountry) {
    for (const TPrefix& prefix : m_prefixes)
      if (prefix.strDigits == pszDigits) return;
    m_prefixes.push_back({pszDigits, nCountry});
    // Kept up to date here so that Find knows where to start; with the present tables it ends at
    // 6, the length of "441624".
    m_nLongest = std::max(m_nLongest, std::strlen(pszDigits));
  }

  std::vector<TPrefix> m_prefixes;
  size_t m_nLongest = 0;
};

// The list is built at the first call and then kept until the program ends. The language
// guarantees a single construction even if several threads make that first call together.
const CPrefixList& PrefixList() {
  static const CPrefixList list;
  return list;
}

}  // namespace

// Writes all three strings whatever the outcome. For 348 they become "00", "06" and "36", with the
// class eDialingTrunkPrefix.
EDialingClass GetCountryDialingInfo(int32_t nCountry, CString& strInternationalPrefix, CString& strTrunkPrefix,
                                    CString& strCallingCode) {
  // These defaults are the whole answer for a code without a row, so they are set before the
  // lookup. The calling code is emptied too, or the caller's string would keep its old text.
  strInternationalPrefix = "00";
  strTrunkPrefix = "0";
  strCallingCode.Empty();
  const TCountryRow* pRow = FindRow(nCountry);
  if (!pRow) return eDialingUnknownCountry;
  strInternationalPrefix = pRow->pszInternationalPrefix;
  strTrunkPrefix = pRow->pszTrunkPrefix;
  strCallingCode = pRow->pszCallingCode;
  return pRow->eClass;
}

// Expects the digits in international form without a prefix such as "00". Numbers under a shared
// code get the owner's country, so one that starts with "1416" gives 840, not 124. When nothing
// matches, the result is false and nCountry is left alone.
bool CountryFromPhoneNumber(CString strNumber, int32_t& nCountry) { return PrefixList().Find(strNumber.Std(), nCountry); }

// Returns strDefault for a code without a row. Row 832 does have a name, so this function tells it
// apart from an unlisted code, which GetCountryDialingInfo does not.
CString CountryNameFromCode(int32_t nCountry, CString strDefault) {
  const TCountryRow* pRow = FindRow(nCountry);
  return pRow ? CString(pRow->pszName) : strDefault;
}
