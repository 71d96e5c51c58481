// CXmlDocument: one MSXML DOM document loaded from a text or a file and
// walked in document order, every node and every attribute reported to a
// callback. The skinned dialogs read skin.xml into their element tables
// with it. Names and values reach the callback with their case as written.
// UI thread only (COM initialised there).
#pragma once

#include "afx/afxstr.h"
#include "base/com_ref.h"

struct IXMLDOMDocument;
struct IXMLDOMNode;

class CXmlDocument {
 public:
  // Event kinds of the walk.
  enum EEvent { eNodeStart = 0, eAttribute = 1, eWalkEnd = 2 };
  // Path: the element names from the root down to the node's parent
  // (eNodeStart) or to the node itself (eAttribute), joined by "\".
  // Parent id: the "id" attribute of the node's parent element.
  typedef void (*NodeCallback)(void* pContext, int nEvent, CString strPath, CString strNodeName,
                               CString strParentId, CString strAttributeName, CString strAttributeValue);

  CXmlDocument() = default;
  ~CXmlDocument();
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;

  bool Create();
  bool LoadXml(const CString& strText);
  bool LoadFile(const CString& strPath);
  // Walks the loaded document; ends with one eWalkEnd event. Always false.
  bool Walk(void* pContext, NodeCallback pfnCallback);

 private:
  void WalkNode(IXMLDOMNode* pNode, const CString& strPath, const CString& strParentId);

  int m_nCreated = 0;
  CComRef<IXMLDOMDocument> m_document;
  NodeCallback m_pfnCallback = nullptr;
  void* m_pContext = nullptr;
};
