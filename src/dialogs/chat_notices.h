// The notice codes of a P2P session as the chat windows and their router
// read them (the first parameter of the session's window message), and the
// chat session kinds.
#pragma once

#include <cstdint>

namespace ChatNotice {

constexpr uint32_t kOffered = 1;         // an incoming session asks to be accepted
constexpr uint32_t kEnded = 2;
constexpr uint32_t kViaServer = 3;       // up, through the connection server
constexpr uint32_t kDirect = 4;          // up, directly between the clients
constexpr uint32_t kProbeFailed = 5;     // up, through the server after failed probes
constexpr uint32_t kOutboundFailed = 6;  // an outbound session could not be set up
constexpr uint32_t kChat = 101;          // a message arrived on a chat session

constexpr uint32_t kKindChat = 3;
constexpr uint32_t kKindSupportChat = 7;

}  // namespace ChatNotice
