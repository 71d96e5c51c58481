/*
 * Plays the other messenger from plain data: Parse fills the state from one line of text, and
 * Answer matches a command against the known ones and builds the replies from that state. Setting
 * the user status changes what later status queries return, so the order of commands matters.
 * Every command is recorded before it is examined, unknown ones included.
 */
#include "contacts/testing/skype_peer_model.h"

#include <sstream>

namespace {

std::string Trim(const std::string& text) {
  const size_t nFirst = text.find_first_not_of(' ');
  if (nFirst == std::string::npos) return std::string();
  return text.substr(nFirst, text.find_last_not_of(' ') - nFirst + 1);
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// An empty part at the very end is not returned: "8|ONLINE|" gives two parts, which Parse rejects
// as too few. Empty parts between separators are kept.
std::vector<std::string> Split(const std::string& text, char chSeparator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, chSeparator)) parts.push_back(part);
  return parts;
}

}  // namespace

std::vector<std::string> CSkypePeerModel::Answer(const std::string& strCommand) {
  m_commands.push_back(strCommand);
  std::string prefix, command = strCommand;
  // Takes the command id off: "#7^ SEARCH FRIENDS" leaves the prefix "#7^ " and the command
  // "SEARCH FRIENDS". Without "^ " the text stays whole and ends up as an unknown command.
  if (!command.empty() && command[0] == '#') {
    const size_t nMark = command.find("^ ");
    if (nMark != std::string::npos) {
      prefix = command.substr(0, nMark + 2);
      command = command.substr(nMark + 2);
    }
  }
  if (command == "PROTOCOL 99999") return {"PROTOCOL " + std::to_string(m_nProtocol)};
  if (command == "GET USERSTATUS") return {"USERSTATUS " + m_strUserStatus};
  if (command == "SET USERSTATUS ONLINE") {
    m_strUserStatus = "ONLINE";
    return {"USERSTATUS ONLINE", "CONNSTATUS ONLINE"};
  }
  if (command == "SET USERSTATUS OFFLINE") {
    m_strUserStatus = "OFFLINE";
    return {"USERSTATUS OFFLINE", "CONNSTATUS OFFLINE"};
  }
  if (command == "SEARCH FRIENDS") {
    if (m_bDenyFriendSearch) return {"ERROR 68 Access denied"};
    std::string users = "USERS ";
    for (size_t i = 0; i < m_friends.size(); ++i) users += (i ? ", " : "") + m_friends[i].strHandle;
    return {prefix + users};
  }
  if (StartsWith(command, "GET USER ")) {
    // The property is the word after the last space and the handle is what lies between. In "GET
    // USER ann FULLNAME" the last space is at 12, so the handle is the 3 characters from position
    // 9.
    const size_t nLast = command.rfind(' ');
    const std::string property = command.substr(nLast + 1);
    const std::string handle = Trim(command.substr(9, nLast - 9));
    for (const TFriend& friendEntry : m_friends) {
      if (friendEntry.strHandle != handle) continue;
      // Any property other than ONLINESTATUS is answered with the full name.
      const std::string value = property == "ONLINESTATUS" ? friendEntry.strStatus : friendEntry.strFullName;
      return {prefix + "USER " + handle + " " + property + " " + value};
    }
    return {prefix + "ERROR 26 Invalid user handle"};
  }
  // The first reply answers the command and carries its id; the second reports the later change of
  // state and has none.
  if (StartsWith(command, "MESSAGE ") || StartsWith(command, "CHATMESSAGE "))
    return {prefix + "MESSAGE 1 STATUS SENDING", "MESSAGE 1 STATUS SENT"};
  return {prefix + "ERROR 2 Unknown command"};
}

bool CSkypePeerModel::Parse(const std::string& strText) {
  const std::vector<std::string> fields = Split(strText, '|');
  // The protocol must be all digits, since std::stoi throws on text without a number.
  if (fields.size() < 3 || fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
    return false;
  m_nProtocol = std::stoi(fields[0]);
  m_strUserStatus = fields[1];
  m_bDenyFriendSearch = fields[2] == "1";
  // Friends replace the earlier list. "ann:AWAY:Ann Lee" gives all three fields and "ann:AWAY" an
  // empty name, while "ann" alone fails. Fields read before a failure stay changed.
  m_friends.clear();
  for (size_t i = 3; i < fields.size(); ++i) {
    const std::vector<std::string> parts = Split(fields[i], ':');
    if (parts.size() < 2) return false;
    m_friends.push_back({parts[0], parts[1], parts.size() > 2 ? parts[2] : std::string()});
  }
  return true;
}
