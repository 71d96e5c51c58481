// The XML text document: parse and index, navigation, reading, editing,
// escaping, names and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "xml/xml_text_doc.h"

namespace {

// Exercises CXmlTextDoc through its public calls and compares return values, result texts and raw
// index entries with expected ones. The table-driven tests build a fresh document per row, so no
// position or index carries over between rows. The navigation and editing tests depend on call
// order instead, because a search or an added element moves the position from which the next call
// starts. After a parse, entry 0 stands for the whole document and elements are numbered by the
// order of their start tags, which is how tests address them directly.
std::string Text(const CXmlTextDoc& doc) { return doc.GetText().GetString(); }
std::string Result(const CXmlTextDoc& doc) { return doc.GetResultText().GetString(); }

TEST(XmlTextDocParse, ResultTextsAndWellFormedness) {
  const struct {
    const char* pszText;
    bool bWellFormed;
    const char* pszResult;
  } aCases[] = {
      {"", false, "Empty document"},
      {"<a/>", true, ""},
      {"<a/><b/>", false, "Root element has sibling"},
      {"text only", false, "No root element"},
      {"<!-- c -->", false, "No root element"},
      {"<a><b></a>", false, "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
      {"<a><b>x</b>", false, "Root element has sibling"},
      {"<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
      {"<a x='>'></a>", true, ""},
      {"<r><1a/></r>", false, "Incorrect tag name character at offset 3"},
      {"<1a/>", false, "No root element"},
      {"<a><!-- x", false, "Comment at offset 3 unterminated"},
      {"<?xml version=\"1.0\"?>\r\n<!DOCTYPE a [<!ELEMENT a ANY>]>\r\n<a><![CDATA[<b>]]></a>", true, ""},
      {"<a", false, "No root element"},
      {"<r><a", false, "Element tag at offset 3 unterminated"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    CXmlTextDoc doc;
    // The return value of SetText has to agree with what IsWellFormed reports afterwards. In these
    // rows the result text is empty exactly when the text is well formed.
    EXPECT_EQ(c.bWellFormed, doc.SetText(c.pszText));
    EXPECT_EQ(c.bWellFormed, doc.IsWellFormed());
    EXPECT_EQ(c.pszResult, Result(doc));
  }
}

TEST(XmlTextDocParse, UnmatchedEndTagKeepsTheOuterElementWhole) {
  CXmlTextDoc doc;
  doc.SetText("<a><b></a>");
  const auto& a = doc.GetEntry(1);
  const auto& b = doc.GetEntry(2);
  // The end tag closes a across the open b, so a spans all 10 bytes, while b shrinks to its 3-byte
  // start tag and remains a child of a.
  EXPECT_EQ(10u, a.nLength);
  EXPECT_EQ(1u, b.nParent);
  EXPECT_TRUE(b.Flags() & CXmlTextDoc::kNoEndTag);
  EXPECT_EQ(3u, b.nLength);
  EXPECT_TRUE(doc.GetEntry(0).Flags() & CXmlTextDoc::kNotWellFormed);
}

TEST(XmlTextDocParse, ElementNotEndedHandsItsChildrenToItsParent) {
  CXmlTextDoc doc;
  doc.SetText("<a><b>x</b>");
  // With no end tag, a is reduced to the 3 bytes of "<a>". Its child b moves up to the document
  // level and follows it as a sibling.
  EXPECT_EQ(3u, doc.GetEntry(1).nLength);
  EXPECT_EQ(2u, doc.GetEntry(1).nNextSibling);
  EXPECT_EQ(0u, doc.GetEntry(2).nParent);
  EXPECT_EQ(0u, doc.GetEntry(1).nFirstChild);
  EXPECT_EQ(2u, doc.GetEntry(1).nPrevSibling);  // the first sibling names the last
}

TEST(XmlTextDocParse, ARunOfUnendedElementsBecomesOneSiblingList) {
  // r > a > (x, b > (y, c > z)), none of a, b, c ended: closing r lays them
  // out as siblings in text order under r.
  CXmlTextDoc doc;
  doc.SetText("<r><a><x/><b><y/><c><z/></r>");
  // Numbering follows the start tags, with r as entry 1, so text order and entry order are the
  // same here.
  const uint32_t aOrder[] = {2, 3, 4, 5, 6, 7};  // a x b y c z
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(1u, doc.GetEntry(aOrder[i]).nParent);
    EXPECT_EQ(i + 1 < 6 ? aOrder[i + 1] : 0u, doc.GetEntry(aOrder[i]).nNextSibling);
    if (i > 0) {
      // The first sibling is left out because its nPrevSibling points to the last one instead of a
      // predecessor.
      EXPECT_EQ(aOrder[i - 1], doc.GetEntry(aOrder[i]).nPrevSibling);
    }
    EXPECT_EQ(0u, doc.GetEntry(aOrder[i]).nFirstChild);
    EXPECT_EQ(i == 0, (doc.GetEntry(aOrder[i]).Flags() & CXmlTextDoc::kFirstSibling) != 0);
  }
  EXPECT_EQ(7u, doc.GetEntry(2).nPrevSibling);  // the first sibling names the last
  EXPECT_EQ(2u, doc.GetEntry(1).nFirstChild);
  // The end tag begins at byte 24 and this message points to its "/", whereas the message for a
  // stray end tag points to the "<".
  EXPECT_EQ("End tag 'r' at offset 25 does not match start tag 'c' at offset 17", Result(doc));

  // Many open elements and many stray end tags: every element ends up in
  // one flat list, each visited once, however deep the text nests them.
  const int nOpen = 60000;  // below the deepest level the index holds
  std::string text = "<r>";
  for (int i = 0; i < nOpen; ++i) text += "<a>";
  for (int i = 0; i < nOpen; ++i) text += "</b>";
  text += "</r>";
  doc.SetText(text.c_str());
  // Only the first stray end tag is reported: "<r>" takes 3 bytes and the 60,000 open tags take
  // 180,000.
  EXPECT_EQ("No start tag for end tag 'b' at offset 180003", Result(doc));
  uint32_t nCount = 0, nLast = 0;
  // Counting along the links shows that no element was lost, and the last one reached must be the
  // one the first sibling names.
  for (uint32_t e = doc.GetEntry(1).nFirstChild; e; e = doc.GetEntry(e).nNextSibling) {
    EXPECT_EQ(1u, doc.GetEntry(e).nParent);
    nLast = e;
    ++nCount;
  }
  EXPECT_EQ(uint32_t(nOpen), nCount);
  EXPECT_EQ(nLast, doc.GetEntry(doc.GetEntry(1).nFirstChild).nPrevSibling);
  EXPECT_TRUE(doc.GetEntry(0).Flags() & CXmlTextDoc::kNotWellFormed);
}

TEST(XmlTextDocParse, IndexGrowsAtMostOnePageAtATime) {
  CXmlTextDoc doc;
  // A new document already has room for 8 entries before any text is set.
  EXPECT_EQ(8u, doc.GetIndexAllocated());
  // These 12,800,000 bytes hold a single element, so the growth checked below comes from the
  // text's length and not from the number of elements.
  std::string big(64 * 200000, ' ');
  big[0] = '<';
  big[1] = 'a';
  big[2] = '/';
  big[3] = '>';
  doc.SetText(big.c_str());
  // Two full pages of 65,536 entries make 131,072.
  EXPECT_EQ(131072u, doc.GetIndexAllocated());
  EXPECT_EQ(2, doc.GetIndexPageCount());
  // Many elements: the pages follow the entries.
  std::string many = "<r>";
  for (int i = 0; i < 70000; ++i) many += "<e/>";
  many += "</r>";
  // The 70,001 elements do not fit one page, so the walk below has to cross from the first page
  // into the second.
  EXPECT_TRUE(doc.SetText(many.c_str()));
  EXPECT_EQ(70001u, doc.GetElementCount());
  doc.FindElement("r");
  int n = 0;
  while (doc.FindChildElement("e")) ++n;
  EXPECT_EQ(70000, n);
}

TEST(XmlTextDocParse, WhatTheIndexCannotHoldIsNotWellFormed) {
  CXmlTextDoc doc;
  // The value alone has 4,194,304 characters, one more than kMaxStartTag allows for the entire
  // tag.
  std::string longTag = "<a x='" + std::string(1 << 22, 'v') + "'/>";
  EXPECT_FALSE(doc.SetText(longTag.c_str()));
  // The end tag is 1,103 characters long, against a limit of 1,023.
  std::string longEnd = "<" + std::string(1100, 'n') + "></" + std::string(1100, 'n') + ">";
  EXPECT_FALSE(doc.SetText(longEnd.c_str()));
  std::string deep;
  // Tags are balanced here, so only the depth of 70,000, beyond kMaxLevel, can make the text fail.
  for (int i = 0; i < 70000; ++i) deep += "<d>";
  for (int i = 0; i < 70000; ++i) deep += "</d>";
  EXPECT_FALSE(doc.SetText(deep.c_str()));
  std::string fits;
  for (int i = 0; i < 1000; ++i) fits += "<d>";
  for (int i = 0; i < 1000; ++i) fits += "</d>";
  EXPECT_TRUE(doc.SetText(fits.c_str()));
}

TEST(XmlTextDocNavigation, FindMatchesWholeNamesAndWalksInOrder) {
  CXmlTextDoc doc;
  doc.SetText("<r><LogFile/><Log Username='x'/><c/></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  // LogFile comes first and begins with "Log", so a prefix comparison would stop at the wrong
  // element.
  EXPECT_TRUE(doc.FindChildElement("Log"));
  EXPECT_EQ("Log", std::string(doc.GetChildElementName().GetString()));
  // A search starts behind the current child and does not wrap around, and only c is left there.
  EXPECT_FALSE(doc.FindChildElement("Log"));
  // Without the reset the next FindElement would look for siblings after r, find none and fail.
  doc.ResetMainPosition();
  ASSERT_TRUE(doc.FindElement("r"));
  std::string names;
  while (doc.FindChildElement()) names += std::string(doc.GetChildElementName().GetString()) + ",";
  EXPECT_EQ("LogFile,Log,c,", names);
  const uint32_t nChild = doc.GetChild();
  // A failed search must leave the child where it was, so that a finished loop still has its last
  // element at hand.
  EXPECT_FALSE(doc.FindChildElement());
  EXPECT_EQ(nChild, doc.GetChild());
}

TEST(XmlTextDocNavigation, IntoAndOutOfElements) {
  CXmlTextDoc doc;
  doc.SetText("<r><a><x/></a><b/></r>");
  // At the document level there is no parent to step out to, so the call is refused.
  EXPECT_FALSE(doc.OutOfElement());
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.FindChildElement("a"));
  // The child a becomes the current element and r its parent, with no child selected yet.
  ASSERT_TRUE(doc.IntoElement());
  EXPECT_EQ("a", std::string(doc.GetTagName().GetString()));
  ASSERT_TRUE(doc.FindChildElement("x"));
  ASSERT_TRUE(doc.OutOfElement());
  EXPECT_EQ("r", std::string(doc.GetTagName().GetString()));
  EXPECT_EQ("a", std::string(doc.GetChildElementName().GetString()));
  // Stepping out made a the current child again, so the search goes on behind it and reaches b.
  EXPECT_TRUE(doc.FindChildElement("b"));
}

TEST(XmlTextDocReading, TextsAndAttributes) {
  // References that are not decoded stay as written: &#0;, &zz;, &#66 without a semicolon, &#150;
  // and &#x3B1;. The euro sign and the left double quote become the single bytes 0x80 and 0x93.
  const struct {
    const char* pszDoc;
    const char* pszText;
  } aTexts[] = {{"<r><a>x &amp; y</a></r>", "x & y"},
                {"<r><a>1<!--c-->2</a></r>", "12"},
                {"<r><a><![CDATA[<b>]]></a></r>", "<b>"},
                {"<r><a><b/></a></r>", ""},
                {"<r><a/></r>", ""},
                {"<r><a>&#65;&#x42;&#0;&zz;&#66</a></r>", "AB&#0;&zz;&#66"},
                {"<r><a>&#8364;&#x201C;&#150;&#x3B1;</a></r>", "\x80\x93&#150;&#x3B1;"}};
  for (const auto& c : aTexts) {
    SCOPED_TRACE(c.pszDoc);
    CXmlTextDoc doc;
    doc.SetText(c.pszDoc);
    // No FindElement is needed first, since FindChildElement moves to the first element when there
    // is no current one.
    ASSERT_TRUE(doc.FindChildElement("a"));
    EXPECT_EQ(c.pszText, std::string(doc.GetChildElementText().GetString()));
  }
  // An unquoted value runs up to a blank or ">", so it keeps the "/" of "/>". An attribute without
  // a value yields its own name, and an unknown one yields an empty string.
  const struct {
    const char* pszDoc;
    const char* pszName;
    const char* pszValue;
  } aAttributes[] = {{"<a v='1 > 2'/>", "v", "1 > 2"},
                     {"<a v=&lt;x/>", "v", "<x/"},
                     {"<a flag>", "flag", "flag"},
                     {"<a one=\"1\" two='2'/>", "two", "2"},
                     {"<a one=\"1\"/>", "three", ""}};
  for (const auto& c : aAttributes) {
    SCOPED_TRACE(c.pszDoc);
    CXmlTextDoc doc;
    // The result is not checked because a row such as "<a flag>" has no end tag, yet its
    // attributes can still be read.
    doc.SetText(c.pszDoc);
    ASSERT_TRUE(doc.FindElement());
    EXPECT_EQ(c.pszValue, std::string(doc.GetAttribute(c.pszName).GetString()));
  }
}

TEST(XmlTextDocEditing, SetAttributeInsertsReplacesAndKeepsTheIndex) {
  CXmlTextDoc doc;
  doc.SetText("<r><Text>hi</Text><next/></r>");
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("Text"));
  ASSERT_TRUE(doc.SetAttribute("Style", "a\"b"));
  EXPECT_EQ("<r><Text Style=\"a&quot;b\">hi</Text><next/></r>", Text(doc));
  ASSERT_TRUE(doc.SetAttribute("Style", "c"));
  EXPECT_EQ("<r><Text Style=\"c\">hi</Text><next/></r>", Text(doc));
  // A new attribute goes behind the last existing one, not in front of it.
  ASSERT_TRUE(doc.SetAttribute("n", -5));
  EXPECT_EQ("<r><Text Style=\"c\" n=\"-5\">hi</Text><next/></r>", Text(doc));
  // This reads correctly only if the recorded start tag length grew along with the tag.
  EXPECT_EQ("hi", std::string(doc.GetElementText().GetString()));
  // The name is compared at the element's stored offset, so finding it proves that the offset
  // moved with the edits.
  EXPECT_TRUE(doc.FindElement("next"));
  doc.OutOfElement();
  // The root encloses the edits, so its length must have grown to cover the whole text again.
  EXPECT_EQ(doc.GetText().GetLength(), int(doc.GetEntry(1).nLength));
  // An attribute written without a value gains one and keeps its name.
  CXmlTextDoc bare;
  bare.SetText("<a flag other='1'/>");
  bare.FindElement();
  ASSERT_TRUE(bare.SetAttribute("flag", "value"));
  EXPECT_EQ("<a flag=\"value\" other='1'/>", Text(bare));
  EXPECT_EQ("value", std::string(bare.GetAttribute("flag").GetString()));
  EXPECT_TRUE(bare.SetText(Text(bare).c_str()));
}

TEST(XmlTextDocEditing, AddElementBuildsTheTextTheProfileWrites) {
  CXmlTextDoc doc;
  doc.SetText("");
  ASSERT_TRUE(doc.AddElement("Version"));
  EXPECT_EQ("<Version/>\r\n", Text(doc));
  // The empty tag has to be opened up: its "/" gives way to the content and an end tag.
  ASSERT_TRUE(doc.AddChildElement("High", "5"));
  EXPECT_EQ("<Version>\r\n<High>5</High>\r\n</Version>\r\n", Text(doc));
  // The new element lands behind the line break that follows High, which puts it on a line of its
  // own.
  ASSERT_TRUE(doc.AddChildElement("Low", "3"));
  EXPECT_EQ("<Version>\r\n<High>5</High>\r\n<Low>3</Low>\r\n</Version>\r\n", Text(doc));
  ASSERT_TRUE(doc.AddElement("Next"));
  EXPECT_EQ("<Version>\r\n<High>5</High>\r\n<Low>3</Low>\r\n</Version>\r\n<Next/>\r\n", Text(doc));
  // The index stays in step with the edits: a fresh parse agrees.
  CXmlTextDoc copy;
  copy.SetText(Text(doc).c_str());
  // The numbers can be compared directly because the elements were added in document order.
  for (uint32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(copy.GetEntry(i).nStart, doc.GetEntry(i).nStart) << i;
    EXPECT_EQ(copy.GetEntry(i).nLength, doc.GetEntry(i).nLength) << i;
    EXPECT_EQ(copy.GetEntry(i).nParent, doc.GetEntry(i).nParent) << i;
  }
  // The position is on Next after the last add, and a forward search from there would not reach
  // Version.
  doc.ResetMainPosition();
  ASSERT_TRUE(doc.FindElement("Version"));
  ASSERT_TRUE(doc.FindChildElement("Low"));
  EXPECT_EQ("3", std::string(doc.GetChildElementText().GetString()));
}

TEST(XmlTextDocEditing, AddElementTextsAndFlags) {
  // The CDATA row splits "]]>" across two sections, since that sequence would end the first one
  // early. Text together with MNF_WITHNOEND is refused and leaves the document empty.
  const struct {
    const char* pszText;
    int nFlags;
    bool bOk;
    const char* pszResult;
  } aCases[] = {
      {"a<b", 0, true, "<e>a&lt;b</e>"},
      {"x]]>y", CXmlTextDoc::MNF_WITHCDATA, true, "<e><![CDATA[x]]]]><![CDATA[>y]]></e>"},
      {"t", CXmlTextDoc::MNF_WITHNOEND, false, ""},
      {nullptr, CXmlTextDoc::MNF_WITHNOEND, true, "<e>"},
      {nullptr, CXmlTextDoc::MNF_WITHXHTMLSPACE, true, "<e />"},
      {"'\"", CXmlTextDoc::MNF_ESCAPEQUOTES, true, "<e>&apos;&quot;</e>"},
      {"&amp;&", CXmlTextDoc::MNF_WITHREFS, true, "<e>&amp;&amp;</e>"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszResult);
    CXmlTextDoc doc;
    doc.SetText("");
    // MNF_WITHNOLINES keeps the trailing "\r\n" out of the expected texts.
    EXPECT_EQ(c.bOk, doc.AddElement("e", c.pszText, c.nFlags | CXmlTextDoc::MNF_WITHNOLINES));
    EXPECT_EQ(c.pszResult, Text(doc));
  }
}

TEST(XmlTextDocNames, EncodeAndDecode) {
  EXPECT_EQ("Mic_x0020__x0028_USB_x0029_", std::string(CXmlTextDoc::EncodeName("Mic (USB)").GetString()));
  EXPECT_EQ("Mic (USB)", std::string(CXmlTextDoc::DecodeName("Mic_x0020__x0028_USB_x0029_").GetString()));
  EXPECT_EQ("Speakers_x002d_Mic_x005b_8000_x005d_",
            std::string(CXmlTextDoc::EncodeName("Speakers-Mic[8000]").GetString()));
  // The underscore introduces an escape, so it is encoded itself.
  EXPECT_EQ("Mic_x0020_1_x005f_8000", std::string(CXmlTextDoc::EncodeName("Mic 1_8000").GetString()));
  // An underscore without a number two places on is dropped.
  EXPECT_EQ("abzzzzzzz", std::string(CXmlTextDoc::DecodeName("ab_zzzzzzz").GetString()));
  EXPECT_EQ("a_b", std::string(CXmlTextDoc::DecodeName("a_b").GetString()));
  // Zero is left out because it would end the string; the other 255 byte values must survive the
  // round trip.
  const std::string all = [] {
    std::string s;
    for (int c = 1; c < 256; ++c) s += char(c);
    return s;
  }();
  EXPECT_EQ(all, std::string(CXmlTextDoc::DecodeName(CXmlTextDoc::EncodeName(all.c_str()).GetString()).GetString()));
}

TEST(XmlTextDocFiles, SaveAndLoadKeepEveryByte) {
  const std::string path = (std::filesystem::temp_directory_path() / "xml_text_doc_test.xml").string();
  CXmlTextDoc doc;
  doc.SetText("<a>\r\n<b>1</b>\r\n</a>\r\n");
  ASSERT_TRUE(doc.SaveFile(path.c_str()));
  // Three line breaks of 2 bytes plus 3, 8 and 4 bytes of markup make 21.
  EXPECT_EQ("21 bytes", Result(doc));
  CXmlTextDoc loaded;
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  EXPECT_EQ(Text(doc), Text(loaded));
  EXPECT_EQ("21 bytes", Result(loaded));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // A save killed before its rename left a temporary file: a load removes it.
  std::ofstream(path + ".tmp") << "<a>\r\n<b>";
  ASSERT_TRUE(loaded.LoadFile(path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  std::filesystem::remove(path);
  EXPECT_FALSE(loaded.LoadFile(path.c_str()));
  // A failed load replaces the result text but keeps the document that was loaded before.
  EXPECT_EQ(Text(doc), Text(loaded));
  EXPECT_EQ("No such file or directory", Result(loaded));
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // loaded.
  std::ofstream(path) << "text";
  EXPECT_FALSE(loaded.LoadFile(path.c_str()));
  // The file was read, so its size is reported, followed by the reason why the parse found it
  // malformed.
  EXPECT_EQ("4 bytes, No root element", Result(loaded));
  std::filesystem::remove(path);
}

}  // namespace
