/*
 * Builds the tooltip texts for contacts and bare destinations. ContactTipText chooses by the spot
 * under the pointer: the icons and numbers get one sentence around the contact's name, with the
 * charge on a second line for the call spots, and other spots get the labelled lines of Details.
 * Wording and country names come through the callbacks in TContactTipTools, so those must be set
 * before a call.
 */
#include "pages/contact_tip_texts.h"

#include "kernel/contact.h"
#include "pages/contact_rows.h"

namespace {

constexpr uint32_t kSendSmsTo = 237;
constexpr uint32_t kChatWith = 620;
constexpr uint32_t kCallOnNumber = 639;
constexpr uint32_t kCallViaPhoneToPhone = 642;
constexpr uint32_t kNameLabel = 646;
constexpr uint32_t kDisplayNameLabel = 273;
constexpr uint32_t kUserNameLabel = 272;
constexpr uint32_t kStatusLabel = 647;
constexpr uint32_t kAddressLabel = 277;
constexpr uint32_t kCityLabel = 276;
constexpr uint32_t kProvinceLabel = 275;
constexpr uint32_t kCountryLabel = 274;
constexpr uint32_t kWithCallForwarding = 575;

// Statuses without a case, such as 2 and 100, share text 401.
uint32_t StatusStringId(int32_t nStatus) {
  switch (nStatus) {
    case 3: return 402;
    case 4: return 403;
    case 5: return 404;
    case 6: return 405;
    case 8: return 534;
    default: return 401;
  }
}

CString Line(const TContactTipTools& tools, uint32_t nLabel, const CString& strValue) {
  CString strLine;
  // Label "City" and value "Oslo" give "City: Oslo" and a line break; Details trims the break
  // after the last line.
  strLine.Format("%s: %s\n", tools.fnLoadString(nLabel).GetString(), strValue.GetString());
  return strLine;
}

CString Details(const CContact& contact, bool bEchoRow, const TContactTipTools& tools) {
  CString strText;
  const CString strName = FormatContactName(contact, "FMLC");
  const bool bUser = contact.m_eKind == eContactUser;
  // One name line is enough when the formatted name is empty or merely repeats the user name.
  // Otherwise a user gets both names, and other kinds get the formatted one.
  if (bEchoRow || strName.IsEmpty() || strName == contact.m_strUserName) {
    strText += Line(tools, kNameLabel, contact.m_strUserName);
  } else if (bUser) {
    strText += Line(tools, kDisplayNameLabel, strName);
    strText += Line(tools, kUserNameLabel, contact.m_strUserName);
  } else {
    strText += Line(tools, kNameLabel, strName);
  }
  if (bUser && !bEchoRow) {
    CString strStatus = tools.fnLoadString(StatusStringId(int32_t(contact.m_eStatus)));
    // Added to the status text before the line is built, so both stand behind one label.
    if (contact.m_bForwardingActive) strStatus += " " + tools.fnLoadString(kWithCallForwarding);
    strText += Line(tools, kStatusLabel, strStatus);
  }
  // The echo row ends after its name; status and address are left out.
  if (!bEchoRow) {
    if (!contact.m_strAddress.IsEmpty()) strText += Line(tools, kAddressLabel, contact.m_strAddress);
    if (!contact.m_strCity.IsEmpty()) strText += Line(tools, kCityLabel, contact.m_strCity);
    if (!contact.m_strProvince.IsEmpty()) strText += Line(tools, kProvinceLabel, contact.m_strProvince);
    // A country code without a name yields an empty string and no line.
    const CString strCountry = tools.fnCountryName(contact.m_nCountry);
    if (!strCountry.IsEmpty()) strText += Line(tools, kCountryLabel, strCountry);
  }
  strText.TrimRight("\n");
  return strText;
}

CString WithCharge(CString strText, const CString& strCharge) {
  // The break is added together with the charge, so a tip without one has no empty second line.
  if (!strCharge.IsEmpty()) strText += "\n" + strCharge;
  return strText;
}

}  // namespace

CString ContactTipText(const CContact& contact, EContactTipSpot eSpot, bool bContactRow, const CString& strCharge,
                       const TContactTipTools& tools) {
  CString strName = FormatContactName(contact, "FMLC");
  if (strName.IsEmpty()) strName = contact.m_strUserName;
  CString strText;
  switch (eSpot) {
    case eTipMessageIcon:
      // The loaded text serves as the format itself, so each of these strings must take exactly
      // one string argument, the name.
      strText.Format(tools.fnLoadString(kSendSmsTo).GetString(), strName.GetString());
      return strText;
    case eTipChatIcon:
      strText.Format(tools.fnLoadString(kChatWith).GetString(), strName.GetString());
      return strText;
    case eTipNumber:
      strText.Format(tools.fnLoadString(kCallOnNumber).GetString(), strName.GetString());
      return WithCharge(strText, strCharge);
    case eTipPhoneToPhone:
      strText.Format(tools.fnLoadString(kCallViaPhoneToPhone).GetString(), strName.GetString());
      return WithCharge(strText, strCharge);
    default:
      // The short echo form needs both conditions; where bContactRow is false the echo contact
      // gets the full details.
      return Details(contact, bContactRow && IsEchoTestContact(contact.m_strUserName), tools);
  }
}

CString DestinationTipText(const CString& strDestination, const CString& strCharge) {
  CString strText;
  // This wording is fixed rather than loaded by id, so no tools are needed.
  strText.Format("Number: %s", strDestination.GetString());
  return WithCharge(strText, strCharge);
}
