#include "standin_dispatch.h"

#include <oleauto.h>

#include <sstream>

namespace standin {

std::atomic<long> g_nServerObjects{0};

CNamedDispatch::CNamedDispatch(const IID& iid, std::vector<std::wstring> names) : m_iid(iid), m_names(std::move(names)) {
  ++g_nServerObjects;
}

CNamedDispatch::~CNamedDispatch() { --g_nServerObjects; }

HRESULT CNamedDispatch::QueryInterface(REFIID riid, void** ppObject) {
  if (!ppObject) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, m_iid)) {
    *ppObject = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppObject = nullptr;
  return E_NOINTERFACE;
}

ULONG CNamedDispatch::AddRef() { return ULONG(++m_nReferences); }

ULONG CNamedDispatch::Release() {
  const long nLeft = --m_nReferences;
  if (nLeft == 0) delete this;
  return ULONG(nLeft);
}

HRESULT CNamedDispatch::GetTypeInfoCount(UINT* pnCount) {
  if (pnCount) *pnCount = 0;
  return S_OK;
}

HRESULT CNamedDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppInfo) {
  if (ppInfo) *ppInfo = nullptr;
  return E_NOTIMPL;
}

HRESULT CNamedDispatch::GetIDsOfNames(REFIID, LPOLESTR* ppszNames, UINT nNames, LCID, DISPID* pIds) {
  HRESULT hr = S_OK;
  for (UINT i = 0; i < nNames; ++i) {
    pIds[i] = DISPID_UNKNOWN;
    for (size_t n = 0; n < m_names.size(); ++n)
      if (i == 0 && _wcsicmp(ppszNames[i], m_names[n].c_str()) == 0) pIds[i] = DISPID(n + 1);
    if (pIds[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT CNamedDispatch::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* pParams, VARIANT* pResult,
                               EXCEPINFO* pException, UINT*) {
  if (dispid < 1 || size_t(dispid) > m_names.size()) return DISP_E_MEMBERNOTFOUND;
  std::vector<VARIANT> arguments;
  if (pParams)
    for (UINT i = pParams->cArgs; i > 0; --i) arguments.push_back(pParams->rgvarg[i - 1]);
  VARIANT result;
  VariantInit(&result);
  EXCEPINFO exception = {};
  const HRESULT hr = Call(size_t(dispid - 1), arguments, result, exception);
  if (hr == DISP_E_EXCEPTION && pException) *pException = exception;
  if (pResult)
    *pResult = result;
  else
    VariantClear(&result);
  return hr;
}

void SetText(VARIANT& result, const std::string& strText) {
  const int nChars = MultiByteToWideChar(CP_ACP, 0, strText.c_str(), int(strText.size()), nullptr, 0);
  result.vt = VT_BSTR;
  result.bstrVal = SysAllocStringLen(nullptr, UINT(nChars));
  MultiByteToWideChar(CP_ACP, 0, strText.c_str(), int(strText.size()), result.bstrVal, nChars);
}

void SetLong(VARIANT& result, long nValue) {
  result.vt = VT_I4;
  result.lVal = nValue;
}

void SetObject(VARIANT& result, IDispatch* pObject) {
  if (!pObject) {
    result.vt = VT_EMPTY;
    return;
  }
  result.vt = VT_DISPATCH;
  result.pdispVal = pObject;
}

long LongArgument(const std::vector<VARIANT>& arguments, size_t nIndex) {
  if (nIndex >= arguments.size()) return 0;
  VARIANT value;
  VariantInit(&value);
  if (FAILED(VariantChangeType(&value, const_cast<VARIANT*>(&arguments[nIndex]), 0, VT_I4))) return 0;
  return value.lVal;
}

HRESULT CClassFactory::QueryInterface(REFIID riid, void** ppObject) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppObject = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppObject = nullptr;
  return E_NOINTERFACE;
}

HRESULT CClassFactory::CreateInstance(IUnknown* pOuter, REFIID riid, void** ppObject) {
  if (pOuter) return CLASS_E_NOAGGREGATION;
  IDispatch* pObject = m_pMake();
  if (!pObject) return E_OUTOFMEMORY;
  const HRESULT hr = pObject->QueryInterface(riid, ppObject);
  pObject->Release();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL bLock) {
  if (bLock)
    ++g_nServerObjects;
  else
    --g_nServerObjects;
  return S_OK;
}

std::vector<std::string> Split(const std::string& strText, char chSeparator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(strText);
  while (std::getline(stream, part, chSeparator)) parts.push_back(part);
  return parts;
}

}  // namespace standin
