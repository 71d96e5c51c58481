// The viewer's stylesheet applied by an independent XSLT processor
// (xsltproc) to a history file the writer made.
#include "dialogs/chat_history_stylesheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "records/file_system.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::string contents;
  // EXPECT is used because ASSERT cannot stand in a function that returns a value; on failure the
  // caller goes on with an empty string.
  EXPECT_TRUE(Zel::Calls::SystemFileSystem().ReadWholeFile(path.c_str(), contents)) << path;
  return contents;
}

void WriteFile(const std::string& path, const std::string& contents) {
  // Ends only this helper on failure; the calling test continues.
  ASSERT_TRUE(Zel::Calls::SystemFileSystem().WriteWholeFile(path.c_str(), contents)) << path;
}

// The processor's output, or "" with the test failed.
std::string Transform(const std::string& styleSheet, const std::string& document) {
  // Error output is joined to the normal output, so a failed run shows the processor's own message
  // in the test log.
  std::string command = "xsltproc '" + styleSheet + "' '" + document + "' 2>&1";
  FILE* pPipe = popen(command.c_str(), "r");
  if (!pPipe) {
    ADD_FAILURE() << "cannot run xsltproc";
    return "";
  }
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pPipe)) > 0) output.append(buffer, n);
  // Called after the output has been read to its end, because a child with a full pipe would wait
  // and never finish. The result is 0 only if the processor succeeded.
  const int nStatus = pclose(pPipe);
  EXPECT_EQ(nStatus, 0) << output;
  return output;
}

// The text between the first occurrences of the two marks after a start.
size_t Find(const std::string& text, const std::string& what, size_t nFrom = 0) {
  // Gives the position of the first match at or after nFrom. A miss is reported but does not stop
  // the test.
  const size_t n = text.find(what, nFrom);
  EXPECT_NE(n, std::string::npos) << what;
  return n;
}

TEST(ChatHistoryStyleSheet, ShowsTheHistoryAsATableInChatOrder) {
  // The messages of chat 2 were logged before those of chat 1 (two windows
  // open at once); the table shows chat 1 first.
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
      "<?xml:stylesheet type='text/xsl' href='chathistory.xsl'?>\r\n\r\n"
      "<Log Username=\"b&lt;o&gt;b\" LastHistoryID=\"2\">\r\n"
      "<Message Date=\"05-03-2008\" Time=\"14:00:00\" HistoryID=\"2\">\r\n"
      "<From>\r\n<User DisplayName=\"Carol\"/>\r\n</From>\r\n<To>\r\n<User DisplayName=\"Al\"/>\r\n"
      "<User DisplayName=\"Bo\"/>\r\n</To>\r\n<Text Style=\"color:#000000;\">second chat</Text>\r\n</Message>\r\n"
      "<Message Date=\"05-03-2008\" Time=\"14:01:00\" HistoryID=\"1\">\r\n"
      "<From>\r\n<User DisplayName=\"&lt;script&gt;\"/>\r\n</From>\r\n<To>\r\n<User DisplayName=\"Al\"/>\r\n</To>\r\n"
      "<Text Style=\"color:#000000;\">&lt;b&gt;bold&lt;/b&gt; &amp; more</Text>\r\n</Message>\r\n"
      "<Message Date=\"05-03-2008\" Time=\"14:02:00\" HistoryID=\"1\">\r\n"
      "<From>\r\n<User DisplayName=\"Al\"/>\r\n</From>\r\n<To>\r\n<User DisplayName=\"Carol\"/>\r\n</To>\r\n"
      "<Text Style=\"color:#000000;\">reply</Text>\r\n</Message>\r\n"
      "</Log>\r\n";
  WriteFile("testdata/dialogs/order.xml", document);
  const std::string html = Transform("testdata/dialogs/chathistory.xsl", "testdata/dialogs/order.xml");

  // The title shows the user name b<o>b, which has to be escaped in the page as it was in the
  // history.
  EXPECT_NE(html.find("<title>Message Log for b&lt;o&gt;b</title>"), std::string::npos) << html;
  EXPECT_NE(html.find("id=\"BodyTable\""), std::string::npos);
  // Each search starts where the last one matched, so finding all three proves their order: chat 1
  // with its 14:01 and 14:02 messages, then chat 2 from 14:00. Sorting by time alone would put the
  // 14:00 message first.
  const size_t nBold = Find(html, "&lt;b&gt;bold&lt;/b&gt; &amp; more");
  const size_t nReply = Find(html, "reply", nBold);
  const size_t nSecond = Find(html, "second chat", nReply);
  EXPECT_NE(nSecond, std::string::npos) << html;
  // The sender's display name is <script> once decoded, so an unescaped copy would show up as a
  // tag here.
  EXPECT_EQ(html.find("<script>"), std::string::npos) << "names stay text";
  EXPECT_NE(html.find("Al, Bo"), std::string::npos) << "several users joined";
  // Chat 1 (odd) is striped, chat 2 is not.
  const size_t nRowOfBold = html.rfind("<tr", nBold);
  // Searching backwards from the text finds the start of the row that contains it.
  const size_t nRowOfSecond = html.rfind("<tr", nSecond);
  // Sixty characters from the row's start are enough to reach its own style without depending on
  // the rest of the row.
  EXPECT_NE(html.substr(nRowOfBold, 60).find("background-color:#e0edff"), std::string::npos) << html;
  EXPECT_EQ(html.substr(nRowOfSecond, 60).find("background-color"), std::string::npos) << html;
}

TEST(ChatHistoryStyleSheet, TranslatedHeadingsReachTheTable) {
  const std::string source = ReadFile("testdata/dialogs/chathistory.xsl");
  // The last heading contains an ampersand on purpose: put in unescaped it would make the
  // stylesheet malformed, and the processor would fail.
  TChatHistoryHeadings headings{"Datum", "Tijd", "Van", "Aan", "Bericht & meer"};
  const CString strTranslated = TranslateChatHistoryStyleSheet(source.c_str(), headings);
  WriteFile("testdata/dialogs/translated.xsl", strTranslated.Std());
  // A log without messages still gets its heading row, so nothing but the headings can supply the
  // words searched for.
  WriteFile("testdata/dialogs/empty.xml", "<Log Username=\"bob\" LastHistoryID=\"0\"/>");
  const std::string html = Transform("testdata/dialogs/translated.xsl", "testdata/dialogs/empty.xml");
  size_t n = 0;
  // The position is carried along, so the headings must appear in this order as well as be
  // present.
  for (const char* pszHeading : {"Datum", "Tijd", "Van", "Aan", "Bericht &amp; meer"}) n = Find(html, pszHeading, n);
  // The English heading must be gone, which shows that it was replaced and not just added to.
  EXPECT_EQ(html.find(">Date<"), std::string::npos) << html;
}

}  // namespace
