// The other messenger's side of its control API as far as the import
// client uses it: the replies to each command, from a friend list with
// statuses and full names. The host tests drive the conversation with it
// directly; the stand-in window program of tools/ answers WM_COPYDATA with
// it under Wine.
#pragma once

#include <string>
#include <vector>

class CSkypePeerModel {
 public:
  struct TFriend {
    std::string strHandle;
    std::string strStatus;    // ONLINE, OFFLINE, AWAY, NA, SKYPEOUT, DND, ...
    std::string strFullName;  // as the program sends it (UTF-8)
  };

  int m_nProtocol = 8;
  std::string m_strUserStatus = "ONLINE";
  std::vector<TFriend> m_friends;
  // Answer the friend search with "Access denied".
  bool m_bDenyFriendSearch = false;

  // The replies to one command, in the order they are sent. A command
  // "#id^ text" is answered with the same "#id^ " in front.
  std::vector<std::string> Answer(const std::string& strCommand);
  // "<protocol>|<user status>|<deny 0/1>|handle:status:name|..." as the
  // stand-in takes it on its command line; false for a malformed text.
  bool Parse(const std::string& strText);

  // The commands taken so far, for the tests.
  std::vector<std::string> m_commands;
};
