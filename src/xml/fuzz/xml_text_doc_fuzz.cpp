// Feeds arbitrary bytes to the XML text document as chat text would, then
// walks every element, reads names, texts and attributes, and edits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "xml/xml_text_doc.h"

namespace {

void Walk(CXmlTextDoc& doc, int nDepth) {
  int nGuard = 0;
  while (doc.FindElement() && ++nGuard < 200) {
    (void)doc.GetTagName();
    (void)doc.GetAttribute("a");
    (void)doc.GetElementText();
    while (doc.FindChildElement()) {
      (void)doc.GetChildElementName();
      (void)doc.GetChildElementText();
    }
    if (nDepth < 8 && doc.IntoElement()) {
      Walk(doc, nDepth + 1);
      doc.OutOfElement();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  const std::string text(reinterpret_cast<const char*>(pData), nSize);
  CXmlTextDoc doc;
  doc.SetText(text.c_str());
  Walk(doc, 0);
  doc.ResetMainPosition();
  if (doc.FindElement()) {
    doc.SetAttribute("a", text.substr(0, 16).c_str());
    doc.SetAttribute("flag", 7);
    doc.AddChildElement("c", text.substr(0, 8).c_str());
    doc.AddElement("d");
    CXmlTextDoc again;
    again.SetText(doc.GetText().GetString());
  }
  (void)CXmlTextDoc::DecodeName(CXmlTextDoc::EncodeName(text.c_str()).GetString());
  (void)CXmlTextDoc::DecodeName(text.c_str());
  return 0;
}
