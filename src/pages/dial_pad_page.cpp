/*
 * Binds the skin's elements and tooltips to the twelve keys from one table and sends all their
 * clicks to a single handler. The handler gets the character from the control id alone, then calls
 * the two callbacks, either of which may be unset.
 */
#include "pages/dial_pad_page.h"

#include "pages/dial_pad_keys.h"
#include "shell/resourcestrings.h"
#include "skin/skin_format.h"

namespace {

constexpr UINT kTemplate = 163;
constexpr UINT kInfoText = 1382;

// The keys in the order the skin binds them, with their element names and
// tooltip texts.
struct TKey {
  UINT nControlId;
  LPCTSTR pszElement;
  UINT nToolTip;
};
// Row order is not key index: 1003 has index 0 but stands tenth, so a digit must not be derived
// from its row.
constexpr TKey kKeys[] = {
    {1004, "numpad.1", 257}, {1005, "numpad.2", 258}, {1006, "numpad.3", 259},        {1007, "numpad.4", 260},
    {1008, "numpad.5", 261}, {1009, "numpad.6", 262}, {1010, "numpad.7", 263},        {1011, "numpad.8", 264},
    {1012, "numpad.9", 265}, {1003, "numpad.0", 214}, {1013, "numpad.asterisk", 266}, {1014, "numpad.hash", 267},
};

}  // namespace

BEGIN_MESSAGE_MAP(CChildDlgNumpad, CPageBase)
  ON_CONTROL_RANGE(BN_CLICKED, kDialPadFirstKey, kDialPadLastKey, OnKey)
END_MESSAGE_MAP()

CChildDlgNumpad::CChildDlgNumpad(const TPageServices& page, const TDialPadServices& services)
    : CPageBase(kTemplate, page), m_dialPad(services) {}

bool CChildDlgNumpad::LoadSkin(CSkinDocument& document) {
  return LoadSkinImages(GetSkinImages(), document, this, "skin/view/view", "numpad");
}

BOOL CChildDlgNumpad::OnInitDialog() {
  CPageBase::OnInitDialog();
  SubclassSkinControl(eSkinStatic, "numpad.info", kInfoText);
  for (const TKey& key : kKeys) SubclassSkinControl(eSkinButton, key.pszElement, key.nControlId);
  EnableToolTipTable();
  for (const TKey& key : kKeys) AddToolTip(key.nControlId, LoadResourceString(key.nToolTip));
  return TRUE;
}

void CChildDlgNumpad::OnKey(UINT nControlId) {
  const CString strKey = GetDialPadKeyText(nControlId);
  // The check keeps strKey[0] valid. Control 1007 has index 4, so '4' is played and "4" appended.
  if (strKey.IsEmpty()) return;
  // The tone and the digit first, then the dial box.
  if (m_dialPad.fnPlayDtmfKey) m_dialPad.fnPlayDtmfKey(strKey[0]);
  if (m_dialPad.fnAppendToDialBox) m_dialPad.fnAppendToDialBox(strKey);
}
