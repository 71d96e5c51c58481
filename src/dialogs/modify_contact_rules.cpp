#include "dialogs/modify_contact_rules.h"

#include "records/phone_number.h"

namespace {

CString Trimmed(CString strText) {
  strText.Trim(' ');
  return strText;
}

}  // namespace

void FillSuppliedNumbers(const CContact& contact, TModifyContactFields& fields) {
  for (int i = 0; i < kContactNumbers; ++i) {
    fields.astrSupplied[i] = contact.m_eKind == eContactUser ? contact.m_astrNumbers[i] : CString();
  }
}

TModifyContactOkState ModifyContactOkState(const TModifyContactFields& fields) {
  bool bNoNumber = false;
  if (fields.nKind != eContactUser) {
    bNoNumber = true;
    for (const CString& strNumber : fields.astrEditable) {
      if (!Trimmed(strNumber).IsEmpty()) bNoNumber = false;
    }
  }
  TModifyContactOkState state;
  state.bNameMissing = fields.strFirstName.IsEmpty() && fields.strMiddleName.IsEmpty() &&
                       fields.strLastName.IsEmpty() && fields.strCompany.IsEmpty();
  state.bOkEnabled = !bNoNumber && !state.bNameMissing;
  return state;
}

int FirstInvalidEditableNumber(const TModifyContactFields& fields, int32_t nOwnCountry) {
  for (int i = 0; i < kContactNumbers; ++i) {
    if (!IsValidPhoneNumber(Trimmed(fields.astrEditable[i]), nOwnCountry, true)) return i;
  }
  return -1;
}
