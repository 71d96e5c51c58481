#include "net/socket_texts.h"

#include <gtest/gtest.h>

namespace Zel::Net {
namespace {

TEST(SocketTextsTest, NamesAndTexts) {
  EXPECT_STREQ("eConnected", SocketEventName(eConnected));
  EXPECT_STREQ("eSendBufferNotification", SocketEventName(eSendBufferNotification));
  EXPECT_STREQ("Unknown", SocketEventName(0));
  EXPECT_STREQ("NoError", SocketErrorName(eNoError));
  EXPECT_STREQ("64 bit pointer handle issue", SocketErrorName(31));
  EXPECT_STREQ("UnknownError", SocketErrorName(32));
  EXPECT_STREQ("UnknownError", SocketErrorName(-1));
  EXPECT_EQ("WSASend failed with error 10054", SocketErrorText(eWSASendFailed, 10054));
  EXPECT_EQ("Invalid handle used", SocketErrorText(eInvalidHandle, 0));
  EXPECT_EQ("Closed by local party or remote party: 0", SocketErrorText(eClosedByLocalOrRemoteParty, 0));
  EXPECT_EQ("Unknown Error 31 with code 5", SocketErrorText(31, 5));
  EXPECT_EQ("SetSocketOption failed with error 10055", UdpErrorText(13, 10055));
  EXPECT_EQ("This function is not supported in Sync Mode", UdpErrorText(14, 0));
  EXPECT_EQ("Unknown error 20 with code 5", UdpErrorText(20, 5));
}

}  // namespace
}  // namespace Zel::Net
