// What the account shows in the main window: the credit elements a logon
// shows, the credit written in the account's currency, the operator's
// banner, and the account's marks on the pages (the SMS page's free-trial
// mode, the contact list's filter row, the active-calls page's chosen
// rows).
#include "base/account_currency.h"
#include "base/identity.h"
#include "kernel/web_config_values.h"
#include "mainwnd/main_wnd.h"
#include "mainwnd/main_wnd_calls.h"
#include "pages/active_calls_page.h"
#include "pages/contact_list_ctrl.h"
#include "pages/contacts_page.h"
#include "pages/main_window_pages.h"
#include "pages/sms_page.h"
#include "skin/skin_browser.h"
#include "skin/skin_format.h"

namespace {

// The element's record when the skin gave it; an element the skin leaves
// out stays hidden.
CSkinDialog::TSkinElement* GivenElement(const CPhonaroDlg& window, const char* pszName) {
  CSkinDialog::TSkinElement* pRecord = nullptr;
  return window.FindSkinElement(pszName, pRecord) && pRecord && pRecord->bRead ? pRecord : nullptr;
}

int LocaleNumber(LCTYPE nType) {
  char szValue[16] = {};
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, nType, szValue, sizeof szValue) ? atoi(szValue) : 0;
}

}  // namespace

void CMainWndCallParts::ShowAccountElements() {
  const TWebConfigValues config = WebConfig();
  const struct {
    const char* pszName;
    int nFlag;
    CWnd* pWindow;  // none: the element's own window
  } elements[] = {
      {"credits", eCfgShowCredits, &m_window.m_creditsText},
      {"freedays", eCfgShowFreeDays, &m_window.m_freeDaysText},
      {"buycredit", eCfgShowBuyButton, nullptr},
  };
  for (const auto& element : elements) {
    CSkinDialog::TSkinElement* pRecord = GivenElement(m_window, element.pszName);
    if (!pRecord || !config.abFlags[element.nFlag]) continue;
    CWnd* pWnd = element.pWindow ? element.pWindow : pRecord->pWnd;
    if (pWnd && pWnd->GetSafeHwnd()) pWnd->ShowWindow(SW_SHOW);
  }
}

bool CMainWndCallParts::IsCreditsElementVisible() { return GivenElement(m_window, "credits") != nullptr; }

void CMainWndCallParts::SetAccountCurrency(const CString& strCurrency) { ::SetAccountCurrency(strCurrency); }

// The locale's currency form with its separators, leading zero and sign
// orders, grouped by three, with the locale's number of decimals; the
// account's currency when the amount has no code of its own. An amount the
// formatter cannot read is given back as it is.
CString CMainWndCallParts::FormatCurrencyAmount(const CString& strCurrency, const CString& strAmount) {
  CString strSymbol = CurrencySymbol(strCurrency.IsEmpty() ? GetAccountCurrency() : strCurrency);
  char szDecimal[16] = ".", szThousand[16] = ",";
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, szDecimal, sizeof szDecimal);
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, szThousand, sizeof szThousand);
  CURRENCYFMTA format = {};
  format.NumDigits = UINT(LocaleNumber(LOCALE_IDIGITS));
  format.LeadingZero = UINT(LocaleNumber(LOCALE_ILZERO));
  format.Grouping = 3;
  format.lpDecimalSep = szDecimal;
  format.lpThousandSep = szThousand;
  format.NegativeOrder = UINT(LocaleNumber(LOCALE_INEGCURR));
  format.PositiveOrder = UINT(LocaleNumber(LOCALE_ICURRENCY));
  format.lpCurrencySymbol = strSymbol.GetBuffer();
  // One call into a buffer far larger than any amount needs.
  char szText[128] = {};
  if (GetCurrencyFormatA(LOCALE_USER_DEFAULT, 0, strAmount, &format, szText, sizeof szText) <= 0) return strAmount;
  return CString(szText);
}

CString CMainWndCallParts::GetClientUrl() { return ::GetClientUrl(); }

// The skin's browser named "banner", silent and hidden until the page has
// loaded; false when the skin has none.
bool CMainWndCallParts::NavigateBanner(const CString& strUrl) {
  CSkinDialog::TSkinElement* pRecord = nullptr;
  if (!m_window.FindSkinElement("banner", pRecord) || !pRecord || pRecord->nType != eSkinBrowser) return false;
  auto* pBrowser = static_cast<CSkinBrowser*>(pRecord->pWnd);
  if (!pBrowser || !pBrowser->GetSafeHwnd()) return false;
  pBrowser->ShowWindow(SW_HIDE);
  pBrowser->NavigateBanner(strUrl);
  return true;
}

void CPhonaroDlg::SetSmsFreeTrialMode(bool bOn) {
  if (m_pCallParts) m_pCallParts->Account().bFreeTrialSms = bOn;
  if (m_pPages) m_pPages->Sms().SetFreeTrialMode(bOn);
}

void CMainWndCallParts::SetSmsFreeTrialMode(bool bFreeTrial) { m_window.SetSmsFreeTrialMode(bFreeTrial); }

// Hiding the filter row also empties it and shows every contact again.
void CMainWndCallParts::ShowContactFilter(bool bShow) {
  if (CMainWindowPages* pPages = m_window.Pages()) pPages->Contacts().GetList().ShowSearchBox(bShow);
}

std::vector<int32_t> CMainWndCallParts::GetSelectedCallRowIds() {
  std::vector<int32_t> ids;
  CMainWindowPages* pPages = m_window.Pages();
  if (!pPages) return ids;
  const CChildDlgActiveCalls& calls = pPages->ActiveCalls();
  for (int i = 0; i < calls.GetCallCount(); ++i)
    if (calls.IsCallSelectedAt(i)) ids.push_back(calls.GetCallAt(i));
  return ids;
}

bool CMainWndCallParts::StartVersionRequest() { return m_window.RunUserVersionRequest(); }
