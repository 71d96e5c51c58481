#include "calls/sms_delivery_xml.h"

#include <windows.h>
#include <msxml2.h>

#include <cctype>
#include <climits>

#include "base/com_ref.h"
#include "base/com_text.h"

namespace {

constexpr const char* kStatusPath = "//smsdc-notify/notification/Status";

// The version-independent MSXML DOM document and its second interface, the
// one with the properties (the toolchain's import library has neither).
const CLSID kDomDocumentClass = {0x2933bf90, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
const IID kDomDocument2Interface = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

void SetBoolProperty(IXMLDOMDocument2* pDocument, const char* pszName, bool bValue) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BOOL;
  value.boolVal = bValue ? VARIANT_TRUE : VARIANT_FALSE;
  // A property the installed MSXML does not know is refused; the ones it
  // knows are what protects it.
  pDocument->setProperty(CComText(pszName), value);
}

void SetTextProperty(IXMLDOMDocument2* pDocument, const char* pszName, const char* pszValue) {
  CComText value(pszValue);
  VARIANT variant;
  VariantInit(&variant);
  variant.vt = VT_BSTR;
  variant.bstrVal = value;
  pDocument->setProperty(CComText(pszName), variant);
}

// The document for text from the network: no validation, no external
// references, no DTD, no script, and XPath for the selection.
bool CreateGuardedDocument(IXMLDOMDocument2** ppDocument) {
  if (FAILED(CoCreateInstance(kDomDocumentClass, nullptr, CLSCTX_ALL, kDomDocument2Interface,
                              reinterpret_cast<void**>(ppDocument))) ||
      !*ppDocument)
    return false;
  IXMLDOMDocument2* pDocument = *ppDocument;
  pDocument->put_async(VARIANT_FALSE);
  pDocument->put_validateOnParse(VARIANT_FALSE);
  pDocument->put_resolveExternals(VARIANT_FALSE);
  SetBoolProperty(pDocument, "ProhibitDTD", true);
  SetBoolProperty(pDocument, "ResolveExternals", false);
  SetBoolProperty(pDocument, "AllowXsltScript", false);
  SetBoolProperty(pDocument, "AllowDocumentFunction", false);
  SetTextProperty(pDocument, "SelectionLanguage", "XPath");
  return true;
}

int32_t ParseStatusNumber(const CString& strText) {
  const char* p = strText.GetString();
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool bNegative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int64_t nValue = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    nValue = nValue * 10 + (*p - '0');
    if (nValue > int64_t(INT32_MAX) + 1) nValue = int64_t(INT32_MAX) + 1;
  }
  if (bNegative) return int32_t(-nValue);
  return nValue > INT32_MAX ? INT32_MAX : int32_t(nValue);
}

}  // namespace

bool ParseSmsDeliveryNotification(const CString& strXml, int32_t& nStatus) {
  // Not every MSXML takes ProhibitDTD (Wine's ignores it and expands the
  // entities of an internal subset), so a document type declaration is
  // refused before the parser sees it. XML spells it in capitals only.
  if (strXml.Find("<!DOCTYPE") >= 0) return false;
  CComRef<IXMLDOMDocument2> document;
  if (!CreateGuardedDocument(document.Receive())) return false;
  VARIANT_BOOL bLoaded = VARIANT_FALSE;
  if (FAILED(document->loadXML(CComText(strXml), &bLoaded)) || bLoaded != VARIANT_TRUE) return false;
  CComRef<IXMLDOMNode> status;
  if (document->selectSingleNode(CComText(kStatusPath), status.Receive()) != S_OK || !status) return false;
  BSTR bstrText = nullptr;
  if (FAILED(status->get_text(&bstrText))) return false;
  const CString strText = CComText::ToAnsi(bstrText);
  SysFreeString(bstrText);
  nStatus = ParseStatusNumber(strText);
  return true;
}
