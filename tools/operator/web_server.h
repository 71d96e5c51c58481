// The operator's web site on loopback: one GET or POST a connection,
// answered by the page whose path it names, then closed. Pages:
//
//   /config.aspx?PUN=<user>&PV=<version>   the web configuration's lines
//   /dnsserver.aspx?dnsrequest=<name>      DNS over HTTP: ADDRESS= the server's address
//   /MailTextV2.aspx?subject=...           an error report (POST; its text is the body),
//                                          logged "web mail subject=... body=..."
//   /applicationcrash.aspx?error=...       a crash report, logged "web crash ...";
//                                          answered with the crash lines
//   /latestversion.aspx?...                the version request, logged "web version ...";
//                                          answered with the version lines
//   any path given with "file"             a download of that many bytes
//
// Commands:
//   config-mode ok | error | slow | crlf    how the configuration page answers
//                                           (error: status 500; slow: after 5 s;
//                                           crlf: lines end with CR LF)
//   config-line <KEY=value>                 one more line of the configuration
//   config-clear                            no lines
//   crash-line <KEY=value>                  one more line of the crash report's answer
//                                           (FTPSVR=, FTPUSER=, FTPPASS=, FTPDIR=)
//   crash-clear                             no lines
//   version-line <line>                     one more line of the version answer
//   version-clear                           no lines
//   file <path> <bytes>                     a download the site offers
//   file-hex <path> <hex> [length]          a download with these bytes; with a
//                                           length, that Content-Length is announced
//                                           whatever the body's size
#pragma once

#include <netinet/in.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operator/event_loop.h"
#include "operator/message_log.h"

namespace loopop {

class CWebServer {
 public:
  CWebServer(CEventLoop& loop, CMessageLog& log) : m_loop(loop), m_log(log) {}
  ~CWebServer();
  // Listens on the address (port 0: any); the DNS page answers with the
  // server address.
  bool Open(const sockaddr_in& address, const std::string& strServerAddress, std::string& strError);
  uint16_t Port() const { return m_nPort; }
  // False when the verb is not the web site's.
  bool Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply);

 private:
  struct TAnswer {
    int nStatus = 200;
    std::string strBody;
    uint64_t nDelayMs = 0;
    size_t nAnnouncedLength = std::string::npos;  // npos: the body's size
  };
  struct TContent {
    std::string strBody;
    size_t nAnnouncedLength = std::string::npos;
  };
  struct TConnection {
    int fd = -1;
    std::string strRequest;
  };

  void OnAccept();
  void OnReadable(int fd);
  void Close(int fd);
  void Serve(const std::string& strTarget, const std::string& strBody, TAnswer& answer);
  void ServeConfig(const std::map<std::string, std::string>& query, TAnswer& answer);
  void ServeDns(const std::map<std::string, std::string>& query, TAnswer& answer);

  CEventLoop& m_loop;
  CMessageLog& m_log;
  int m_fd = -1;
  uint16_t m_nPort = 0;
  std::string m_strServerAddress;
  std::map<int, TConnection> m_connections;
  std::string m_strConfigMode = "ok";
  std::vector<std::string> m_configLines;
  std::vector<std::string> m_crashLines;
  std::vector<std::string> m_versionLines;
  std::map<std::string, size_t> m_files;
  std::map<std::string, TContent> m_contents;
};

}  // namespace loopop
