// The command connection through which a test drives the operator: the
// operator connects back to the test's port and reads one command a line;
// each answer is one line starting "ok" or "error" (the log command sends
// its lines first). The operator ends when the connection closes.
//
//   hello                                  ok udp=<port> tcp=<port> door=<port> media=<address> http=<port>
//                                          zstun=<P>
//   faults in|out <loss=.. dup=.. reorder=.. corrupt=.. delay=.. jitter=..>
//   forget                                 the server link's SAR state is dropped
//   trace [off]                            the server link's SAR trace lines go into the log
//   drop                                   the server link's TCP connections end
//   junk <count>                           random datagrams to every client
//   push <text>                            MT_SERVER_TEXT to every client with a key
//   push-clear <text>                      the same without enciphering it
//   gateway <form> <udp|tcp> <channel> <codec> <public key hex>
//                                          ok <udp port> <channel word> <wrapped key hex>
//   tinyproxy                              ok <port>: a tinyproxy on 127.0.0.1 whose upstream
//                                          is the operator's CONNECT door
//   log <from>                             L <line> ... then ok <next index>
//   quit
//
// The message families, the web site and the Z-Stun server add their own
// commands (session_handler.h, contacts_handler.h, relay_handler.h,
// web_server.h, zstun_server.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "operator/event_loop.h"

namespace loopop {

class CControlChannel {
 public:
  // Answers one command line with the lines to send back.
  using TCommand = std::function<std::vector<std::string>(const std::string& strLine)>;

  explicit CControlChannel(CEventLoop& loop) : m_loop(loop) {}
  ~CControlChannel();
  // Connects to host:port; false when that fails.
  bool Connect(const std::string& strHostPort, TCommand fnCommand, std::string& strError);

 private:
  void OnReadable();
  void Reply(const std::vector<std::string>& lines);

  CEventLoop& m_loop;
  int m_fd = -1;
  std::string m_strPending;
  TCommand m_fnCommand;
};

}  // namespace loopop
