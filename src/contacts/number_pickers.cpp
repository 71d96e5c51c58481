/*
 * Builds the item lists for picking phone numbers from the user's contacts and joins the picks
 * into one text. Both list builders clean each number and keep a set of those already listed, so a
 * number shared by two contacts appears once, under the contact that comes first. PickerItemText
 * gives the items their common "name <number>" form, which AddSmsRecipient relies on when it
 * compares numbers. AddedContactMobiles draws a name and mobile numbers from an add-contact answer
 * instead.
 */
#include "contacts/number_pickers.h"

#include <set>
#include <string>

#include "contacts/found_lines.h"
#include "records/phone_number.h"

namespace {

// Numbers this short are no numbers to pick.
constexpr int kShortestNumber = 3;

// Takes the text by value because it lower-cases its copy; only the letters a to z count.
bool HoldsLetter(CString strText) {
  strText.MakeLower();
  return strText.FindOneOf("abcdefghijklmnopqrstuvwxyz") >= 0;
}

// Lists each cleaned number once over the whole fill.
void Offer(std::vector<TPickerItem>& items, std::set<std::string>& listed, const CContact& contact,
           const CString& strNumber, EPickerImage eImage, bool bSmsList) {
  // The cleaned form is what gets compared, so two spellings of one number count as the same. The
  // length is tested first, which keeps numbers that are too short out of the set.
  const CString cleaned = PickerNumber(strNumber);
  if (cleaned.GetLength() < kShortestNumber || !listed.insert(cleaned.Std()).second) return;
  items.push_back({PickerItemText(contact, cleaned, bSmsList), eImage, false});
}

}  // namespace

CString PickerNumber(const CString& strNumber) {
  CString digits;
  CleanPhoneNumber(strNumber, &digits, nullptr, true);
  digits.Trim();
  digits.Remove(' ');
  return digits;
}

CString PickerItemText(const CContact& contact, const CString& strCleaned, bool bSmsList) {
  CString name = FormatContactName(contact, "FMLC");
  if (name.IsEmpty() && bSmsList) name = contact.m_strFirstName;
  // A user name without letters is usually just a number, so it is not used as a name: a contact
  // with user name "12345" and that number shows "12345", not "12345 <12345>".
  if (name.IsEmpty() && HoldsLetter(contact.m_strUserName)) {
    name = contact.m_strUserName;
    if (!bSmsList) name.MakeLower();
  }
  if (name.IsEmpty()) return strCleaned;
  CString text;
  text.Format("%s <%s>", name.GetString(), strCleaned.GetString());
  return text;
}

std::vector<TPickerItem> PhonebookNumbers(const std::vector<CContact>& contacts) {
  std::vector<TPickerItem> items;
  std::set<std::string> listed;
  for (const CContact& contact : contacts) {
    for (int i = 0; i < kContactNumbers; ++i) {
      const uint32_t nType = contact.m_anNumberTypes[i];
      // Fax, VoIP and untyped numbers are left out of the phonebook.
      if (nType != eNumberHome && nType != eNumberOffice && nType != eNumberMobile) continue;
      if (contact.m_astrNumbers[i].IsEmpty()) continue;
      Offer(items, listed, contact, contact.m_astrNumbers[i], nType == eNumberMobile ? ePickerMobile : ePickerLandline,
            false);
    }
  }
  return items;
}

std::vector<TPickerItem> SmsRecipientNumbers(const std::vector<CContact>& contacts) {
  std::vector<TPickerItem> items;
  std::set<std::string> listed;
  for (const CContact& contact : contacts) {
    // These contacts bypass Offer and with it the length test, but they share the set, so a number
    // already listed is still not repeated.
    if (contact.m_eKind == eContactModule) {
      CString mobile;
      if (!contact.GetMobileNumber(&mobile)) continue;
      // The module's number is offered whatever its length.
      mobile.Trim();
      const CString cleaned = PickerNumber(mobile);
      if (listed.insert(cleaned.Std()).second) items.push_back({PickerItemText(contact, cleaned, true), ePickerMobile, false});
      continue;
    }
    for (int i = 0; i < kContactNumbers; ++i)
      if (contact.m_anNumberTypes[i] == eNumberMobile && !contact.m_astrNumbers[i].IsEmpty())
        Offer(items, listed, contact, contact.m_astrNumbers[i], ePickerMobile, true);
  }
  return items;
}

bool AddSmsRecipient(std::vector<TPickerItem>& items, const CString& strName, const CString& strNumber) {
  if (strName.IsEmpty() || strNumber.IsEmpty()) return false;
  const CString cleaned = PickerNumber(strNumber);
  if (cleaned.GetLength() < kShortestNumber) return false;
  CString text;
  text.Format("%s <%s>", strName.GetString(), cleaned.GetString());
  // The number alone is enough to refuse: with "Ann <12345>" in the list, "Bob" with 12345 is not
  // added.
  for (const TPickerItem& item : items)
    if (item.strText == text || FoundLineAddress(item.strText) == cleaned) return false;
  // Goes to the front, which moves every other item up by one; positions noted before the call no
  // longer fit.
  items.insert(items.begin(), {text, ePickerMobile, true});
  return true;
}

// The separator goes in front of every pick but the first, so none trails: "a", "b", "", "c" with
// ';' give "a;b".
CString JoinPicks(const CStringArray& picks, char chSeparator) {
  CString text;
  for (int i = 0; i < picks.GetSize() && !picks[i].IsEmpty(); ++i) {
    if (i > 0) text += chSeparator;
    text += picks[i];
  }
  return text;
}

TAddedMobiles AddedContactMobiles(const CVoipSignalingMessageV2& answer) {
  using M = CVoipSignalingMessageV2;
  TAddedMobiles added;
  // A missing result element is treated like a failure: both give an empty name and no numbers.
  if (!answer.IsPresent(M::eResultV1) || answer.m_ieResultV1.nCode != 1) return added;
  const M::TPhoneNumber* pNumbers = nullptr;
  // A user name element settles the source: UserInfoV2 is then not consulted, even when the phone
  // number element is absent, and the result has a name but no numbers.
  if (answer.IsPresent(M::eUsernameV1)) {
    added.strName = answer.m_ieUsernameV1.strText;
    if (answer.IsPresent(M::ePhoneNrInfoV1)) pNumbers = answer.m_iePhoneNrInfoV1.aNumbers;
  } else if (answer.IsPresent(M::eUserInfoV2)) {
    added.strName = answer.m_ieUserInfoV2.strUserName;
    pNumbers = answer.m_ieUserInfoV2.aNumbers;
  }
  if (!pNumbers) return added;
  // pNumbers points into the answer, so it is only used within this call; the result holds its own
  // strings.
  for (int i = 0; i < kContactNumbers; ++i)
    if (pNumbers[i].nType == eNumberMobile) added.numbers.push_back(pNumbers[i].strNumber);
  return added;
}
