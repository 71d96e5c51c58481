// CXmlDocument over MSXML.
#include "skin/xml_document.h"

#include <msxml.h>

#include <utility>

#include "base/com_ref.h"
#include "base/com_text.h"

// Loads XML into an MSXML document and reports its tree to a callback. LoadXml or LoadFile has to
// succeed first, each making a new document through Create; Walk then stores the callback and its
// context and descends from the root element with WalkNode. Each level passes its path and its own
// id down to its children.
CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::Create() {
  if (FAILED(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                              m_document.ReceiveVoid())) ||
      !m_document) {
    m_document.Release();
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
  return SUCCEEDED(m_document->loadXML(text, &bLoaded)) && bLoaded == VARIANT_TRUE;
}

bool CXmlDocument::LoadFile(const CString& strPath) {
  if (!Create()) return false;
  VARIANT source;
  VariantInit(&source);
  CComText path(strPath);
  // The variant is handed the string of path and is not cleared here, so path has to stay alive
  // until load returns.
  source.vt = VT_BSTR;
  source.bstrVal = path;
  VARIANT_BOOL bLoaded = VARIANT_FALSE;
  return SUCCEEDED(m_document->load(source, &bLoaded)) && bLoaded == VARIANT_TRUE;
}

bool CXmlDocument::Walk(void* pContext, NodeCallback pfnCallback) {
  m_pContext = pContext;
  m_pfnCallback = pfnCallback;
  if (!m_document || !m_pfnCallback) return false;
  CComRef<IXMLDOMElement> root;
  if (FAILED(m_document->get_documentElement(root.Receive()))) {
    MessageBoxA(nullptr, "Error getting XML document element", nullptr, MB_OK);
    return false;
  }
  // An empty document has no root element and yields the end event alone; the early returns above
  // send no event.
  if (root) WalkNode(root.Get(), CString(), CString());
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
  // Text, CDATA and comments are reported by name only: they have no attributes or children to
  // visit.
  if (eType == NODE_TEXT || eType == NODE_CDATA_SECTION || eType == NODE_COMMENT) return;

  CString strId;
  CComRef<IXMLDOMNamedNodeMap> attributes;
  if (SUCCEEDED(pNode->get_attributes(attributes.Receive())) && attributes) {
    for (;;) {
      CComRef<IXMLDOMNode> attribute;
      if (attributes->nextNode(attribute.Receive()) != S_OK || !attribute) break;
      BSTR bstrAttribute = nullptr;
      VARIANT value;
      VariantInit(&value);
      attribute->get_nodeName(&bstrAttribute);
      attribute->get_nodeValue(&value);
      const CString strAttribute = CComText::ToAnsi(bstrAttribute);
      const CString strValue = value.vt == VT_BSTR ? CComText::ToAnsi(value.bstrVal) : CString();
      SysFreeString(bstrAttribute);
      VariantClear(&value);
      // The id may be the last attribute, so children are visited only after this loop. For an
      // element a with id m that holds b with an attribute x, b starts with path "a" and parent id
      // "m", and x is reported with path "a\b".
      if (strAttribute.CompareNoCase("id") == 0) strId = strValue;
      m_pfnCallback(m_pContext, eAttribute, strNodePath, strName, strParentId, strAttribute, strValue);
    }
  }

  CComRef<IXMLDOMNode> child;
  if (FAILED(pNode->get_firstChild(child.Receive()))) return;
  while (child) {
    WalkNode(child.Get(), strNodePath, strId);
    CComRef<IXMLDOMNode> next;
    if (FAILED(child->get_nextSibling(next.Receive()))) break;
    child = std::move(next);
  }
}
