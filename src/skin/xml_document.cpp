// CXmlDocument over MSXML.
#include "skin/xml_document.h"

#include <msxml.h>

#include "base/com_text.h"

CXmlDocument::~CXmlDocument() {
  if (m_pDocument) m_pDocument->Release();
}

bool CXmlDocument::Create() {
  if (m_pDocument) {
    m_pDocument->Release();
    m_pDocument = nullptr;
  }
  if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(&m_pDocument))) ||
      !m_pDocument) {
    m_pDocument = nullptr;
    return false;
  }
  m_nCreated = 1;
  return true;
}

bool CXmlDocument::LoadXml(const CString& strText) {
  if (!Create()) return false;
  VARIANT_BOOL bLoaded = VARIANT_FALSE;
  CComText text(strText);
  // A parse error is only a false result here; nothing shows it.
  return SUCCEEDED(m_pDocument->loadXML(text, &bLoaded)) && bLoaded == VARIANT_TRUE;
}

bool CXmlDocument::LoadFile(const CString& strPath) {
  if (!Create()) return false;
  VARIANT source;
  VariantInit(&source);
  CComText path(strPath);
  source.vt = VT_BSTR;
  source.bstrVal = path;
  VARIANT_BOOL bLoaded = VARIANT_FALSE;
  return SUCCEEDED(m_pDocument->load(source, &bLoaded)) && bLoaded == VARIANT_TRUE;
}

bool CXmlDocument::Walk(void* pContext, NodeCallback pfnCallback) {
  m_pContext = pContext;
  m_pfnCallback = pfnCallback;
  if (!m_pDocument || !m_pfnCallback) return false;
  IXMLDOMElement* pRoot = nullptr;
  if (FAILED(m_pDocument->get_documentElement(&pRoot))) {
    MessageBoxA(nullptr, "Error getting XML document element", nullptr, MB_OK);
    return false;
  }
  if (pRoot) {
    WalkNode(pRoot, CString(), CString());
    pRoot->Release();
  }
  m_pfnCallback(m_pContext, eWalkEnd, CString(), CString(), CString(), CString(), CString());
  return false;
}

void CXmlDocument::WalkNode(IXMLDOMNode* pNode, const CString& strPath, const CString& strParentId) {
  if (!pNode) return;
  DOMNodeType eType = NODE_INVALID;
  pNode->get_nodeType(&eType);
  BSTR bstrName = nullptr;
  pNode->get_nodeName(&bstrName);
  const CString strName = CComText::ToAnsi(bstrName);
  SysFreeString(bstrName);
  m_pfnCallback(m_pContext, eNodeStart, strPath, strName, strParentId, CString(), CString());

  CString strNodePath = strPath;
  if (!strNodePath.IsEmpty()) strNodePath += "\\";
  strNodePath += strName;
  if (eType == NODE_TEXT || eType == NODE_CDATA_SECTION || eType == NODE_COMMENT) return;

  CString strId;
  IXMLDOMNamedNodeMap* pAttributes = nullptr;
  if (SUCCEEDED(pNode->get_attributes(&pAttributes)) && pAttributes) {
    for (;;) {
      IXMLDOMNode* pAttribute = nullptr;
      if (pAttributes->nextNode(&pAttribute) != S_OK || !pAttribute) break;
      BSTR bstrAttribute = nullptr;
      VARIANT value;
      VariantInit(&value);
      pAttribute->get_nodeName(&bstrAttribute);
      pAttribute->get_nodeValue(&value);
      const CString strAttribute = CComText::ToAnsi(bstrAttribute);
      const CString strValue = value.vt == VT_BSTR ? CComText::ToAnsi(value.bstrVal) : CString();
      SysFreeString(bstrAttribute);
      VariantClear(&value);
      pAttribute->Release();
      if (strAttribute.CompareNoCase("id") == 0) strId = strValue;
      m_pfnCallback(m_pContext, eAttribute, strNodePath, strName, strParentId, strAttribute, strValue);
    }
    pAttributes->Release();
  }

  IXMLDOMNode* pChild = nullptr;
  if (FAILED(pNode->get_firstChild(&pChild))) return;
  while (pChild) {
    WalkNode(pChild, strNodePath, strId);
    IXMLDOMNode* pNext = nullptr;
    const HRESULT hr = pChild->get_nextSibling(&pNext);
    pChild->Release();
    if (FAILED(hr)) break;
    pChild = pNext;
  }
}
