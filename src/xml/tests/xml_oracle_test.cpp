// The XML text document's well-formedness against xmllint (libxml2) on a
// table of documents. Where the document is knowingly more lenient than a
// validating parser (it checks structure, not attribute syntax or
// character rules), the case says so and the difference is asserted too.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "xml/xml_text_doc.h"

namespace {

// Each case in a file of its own name: other checkouts on the machine run
// this test at the same time.
bool XmllintAccepts(const std::string& text) {
  std::string path = (std::filesystem::temp_directory_path() / "xml_oracle_XXXXXX").string();
  const int nFile = mkstemp(path.data());
  if (nFile < 0) return false;
  close(nFile);
  std::ofstream(path, std::ios::binary) << text;
  const std::string command = "xmllint --noout '" + path + "' >/dev/null 2>&1";
  const int nStatus = std::system(command.c_str());
  std::filesystem::remove(path);
  return nStatus == 0;
}

TEST(XmlOracle, WellFormednessAgreesWithXmllint) {
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  const struct {
    const char* pszText;
    bool bLenient;  // accepted here, refused by xmllint
  } aCases[] = {
      {"<a/>", false},
      {"<a></a>", false},
      {"<a><b/><c>t</c></a>", false},
      {"<?xml version=\"1.0\"?><a/>", false},
      {"<?xml version=\"1.0\"?>\n<!-- c -->\n<a x='1' y=\"2\">t &amp; u</a>\n", false},
      {"<a><![CDATA[<not a tag>]]></a>", false},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a/>", false},
      {"<a x='>'/>", false},
      {"<a><b></a>", false},
      {"<a></b></a>", false},
      {"<a><b>x</b>", false},
      {"<a/><b/>", false},
      {"", false},
      {"text", false},
      {"<!-- only -->", false},
      {"<a><!-- open </a>", false},
      {"<a><![CDATA[open</a>", false},
      {"<a", false},
      {"<1a/>", false},
      {"<r><1a/></r>", false},
      {"<a></A>", false},
      {"<a><b></b></c></a>", false},
      {"<a>\r\n  <b/>\r\n</a>\r\n", false},
      {"<Version>\r\n<VersionHigh>6</VersionHigh>\r\n</Version>", false},
      {"<a b=c/>", true},
      {"<a b='1' b='2'/>", true},
      {"<a>&undefined;</a>", true},
      {"<a>x < y</a>", false},
      {"<a x=\"1\"y=\"2\"/>", true},
      // Comments and processing instructions, empty ones included. Only
      // their delimiters are checked: "--" inside a comment and the target
      // of an instruction (missing, after a blank, or "xml" inside the
      // document) are let through.
      {"<a><!----></a>", false},
      {"<!----><a/>", false},
      {"<a/><!---->", false},
      {"<a>x<!---->y</a>", false},
      {"<a><!---></a>", false},
      {"<a><!----->", false},
      {"<a><!--->--></a>", false},
      {"<a><!-- a -- b --></a>", true},
      {"<a><?pi?></a>", false},
      {"<?pi?><a/>", false},
      {"<a/><?pi?>", false},
      {"<a><?pi x?>t</a>", false},
      {"<a><?\?></a>", true},
      {"<a><? pi?></a>", true},
      {"<a><?pi open</a>", false},
      {"<a><?pi?>", false},
      {"<a><?xml version=\"1.0\"?></a>", true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszText);
    CXmlTextDoc doc;
    const bool bOurs = doc.SetText(c.pszText);
    const bool bOracle = XmllintAccepts(c.pszText);
    if (c.bLenient) {
      EXPECT_TRUE(bOurs);
      EXPECT_FALSE(bOracle);
    } else {
      EXPECT_EQ(bOracle, bOurs) << doc.GetResultText().GetString();
    }
  }
}

}  // namespace
