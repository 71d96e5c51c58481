/*
 * Calls members of automation objects by name and converts their results to interfaces, text or
 * numbers. Every access goes through Invoke, which looks up the name, passes the arguments and
 * gathers the error description; Get and Call differ only in the flags they hand it. The typed
 * getters put a local VARIANT around such a call and clear it before returning. The stored
 * description is emptied at the start of each Invoke, so it must be read before the next access.
 */
#include "contacts/dispatch_call.h"

#include <oleauto.h>

// Converts in two passes: the first measures the bytes, the second fills a buffer of exactly that
// size. The length is passed explicitly, so no terminator is counted. A null or empty BSTR gives
// an empty string.
CString TextFromBstr(BSTR bstrText) {
  if (!bstrText) return CString();
  const int nLength = int(SysStringLen(bstrText));
  const int nBytes = WideCharToMultiByte(CP_ACP, 0, bstrText, nLength, nullptr, 0, nullptr, nullptr);
  if (nBytes <= 0) return CString();
  CString text;
  char* pBuffer = text.GetBufferSetLength(nBytes);
  WideCharToMultiByte(CP_ACP, 0, bstrText, nLength, pBuffer, nBytes, nullptr, nullptr);
  text.ReleaseBuffer(nBytes);
  return text;
}

HRESULT CDispatchCall::Invoke(IDispatch* pObject, const wchar_t* pszName, WORD wFlags, VARIANT& result,
                              const VARIANT* pFirst, const VARIANT* pSecond) {
  // Clearing reads the old type tag, so callers must pass an initialised VARIANT.
  VariantClear(&result);
  m_strError.Empty();
  if (!pObject) return E_POINTER;
  DISPID dispid = 0;
  LPOLESTR pszMember = const_cast<LPOLESTR>(pszName);
  HRESULT hr = pObject->GetIDsOfNames(IID_NULL, &pszMember, 1, LOCALE_USER_DEFAULT, &dispid);
  if (FAILED(hr)) return hr;
  // Arguments go in reverse order.
  VARIANT aArguments[2];
  // With two arguments, slot 0 holds the second and slot 1 the first. The copies are shallow and
  // are not cleared here; the caller still owns the contents.
  UINT nArguments = 0;
  if (pSecond) aArguments[nArguments++] = *pSecond;
  if (pFirst) aArguments[nArguments++] = *pFirst;
  DISPPARAMS params = {nArguments ? aArguments : nullptr, nullptr, nArguments, 0};
  EXCEPINFO exception = {};
  hr = pObject->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &params, &result, &exception, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // An object may postpone filling in the exception text; this callback must run before the
    // description is read.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    m_strError = TextFromBstr(exception.bstrDescription);
    // The object's own failure code replaces the general DISP_E_EXCEPTION.
    if (FAILED(exception.scode)) hr = exception.scode;
  }
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  if (FAILED(hr) && m_strError.IsEmpty()) {
    IErrorInfo* pInfo = nullptr;
    if (GetErrorInfo(0, &pInfo) == S_OK && pInfo) {
      BSTR bstrDescription = nullptr;
      if (SUCCEEDED(pInfo->GetDescription(&bstrDescription))) m_strError = TextFromBstr(bstrDescription);
      SysFreeString(bstrDescription);
      pInfo->Release();
    }
  }
  return hr;
}

HRESULT CDispatchCall::Get(IDispatch* pObject, const wchar_t* pszName, VARIANT& result) {
  return Invoke(pObject, pszName, DISPATCH_PROPERTYGET, result, nullptr, nullptr);
}

HRESULT CDispatchCall::Call(IDispatch* pObject, const wchar_t* pszName, VARIANT& result, const VARIANT* pFirst,
                            const VARIANT* pSecond) {
  // Both flags are set because an indexed member such as Item may be exposed either as a method or
  // as a property with an argument.
  return Invoke(pObject, pszName, DISPATCH_METHOD | DISPATCH_PROPERTYGET, result, pFirst, pSecond);
}

HRESULT CDispatchCall::GetObject(IDispatch* pObject, const wchar_t* pszName, REFIID riid, CComRef<IDispatch>& out,
                                 const VARIANT* pArgument) {
  out.Release();
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = pArgument ? Call(pObject, pszName, value, pArgument) : Get(pObject, pszName, value);
  if (SUCCEEDED(hr)) {
    // Both types share the union's pointer, so punkVal serves for either. QueryInterface takes a
    // reference of its own, which leaves VariantClear free to drop the variant's.
    if ((value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) && value.punkVal)
      hr = value.punkVal->QueryInterface(riid, reinterpret_cast<void**>(out.Receive()));
    else
      hr = E_NOINTERFACE;
  }
  VariantClear(&value);
  return hr;
}

HRESULT CDispatchCall::GetText(IDispatch* pObject, const wchar_t* pszName, CString& strText) {
  strText.Empty();
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = Get(pObject, pszName, value);
  // A value that is not a string leaves the text empty, yet the call still returns success.
  if (SUCCEEDED(hr) && value.vt == VT_BSTR) strText = TextFromBstr(value.bstrVal);
  VariantClear(&value);
  return hr;
}

HRESULT CDispatchCall::GetLong(IDispatch* pObject, const wchar_t* pszName, long& nValue) {
  nValue = 0;
  VARIANT value;
  VariantInit(&value);
  HRESULT hr = Get(pObject, pszName, value);
  if (SUCCEEDED(hr)) {
    // Accepts whatever numeric type the object returns: a 16-bit 5 becomes a long 5. If the
    // conversion fails, nValue stays 0.
    hr = VariantChangeType(&value, &value, 0, VT_I4);
    if (SUCCEEDED(hr)) nValue = value.lVal;
  }
  VariantClear(&value);
  return hr;
}
