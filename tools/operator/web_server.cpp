#include "operator/web_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <istream>

#include "operator/sockets.h"

namespace loopop {

namespace {

constexpr size_t kMaxRequest = 262144;  // an error report carries the log tails
constexpr uint64_t kSlowMs = 5000;

std::string PercentDecode(const std::string& strText) {
  std::string strDecoded;
  for (size_t i = 0; i < strText.size(); ++i) {
    if (strText[i] == '%' && i + 2 < strText.size() && std::isxdigit(uint8_t(strText[i + 1])) &&
        std::isxdigit(uint8_t(strText[i + 2]))) {
      strDecoded += char(std::stoi(strText.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      strDecoded += strText[i] == '+' ? ' ' : strText[i];
    }
  }
  return strDecoded;
}

// The Content-Length of a request's headers; 0 without one.
size_t ContentLength(const std::string& strHeaders) {
  std::string strLower = strHeaders;
  for (char& c : strLower) c = char(std::tolower(uint8_t(c)));
  const size_t nAt = strLower.find("\r\ncontent-length:");
  if (nAt == std::string::npos) return 0;
  return size_t(std::strtoul(strLower.c_str() + nAt + 17, nullptr, 10));
}

// A text on one log line: CR and LF written as \r and \n.
std::string OneLine(const std::string& strText) {
  std::string strLine;
  for (char c : strText) {
    if (c == '\r')
      strLine += "\\r";
    else if (c == '\n')
      strLine += "\\n";
    else
      strLine += c;
  }
  return strLine;
}

std::string ValueOf(const std::map<std::string, std::string>& query, const std::string& strKey) {
  const auto it = query.find(strKey);
  return it == query.end() ? std::string("<none>") : it->second;
}

std::map<std::string, std::string> QueryOf(const std::string& strQuery) {
  std::map<std::string, std::string> query;
  size_t nStart = 0;
  while (nStart <= strQuery.size()) {
    size_t nEnd = strQuery.find('&', nStart);
    if (nEnd == std::string::npos) nEnd = strQuery.size();
    const std::string strPair = strQuery.substr(nStart, nEnd - nStart);
    const size_t nEquals = strPair.find('=');
    if (!strPair.empty())
      query[strPair.substr(0, nEquals)] = nEquals == std::string::npos ? "" : PercentDecode(strPair.substr(nEquals + 1));
    nStart = nEnd + 1;
  }
  return query;
}

}  // namespace

CWebServer::~CWebServer() {
  while (!m_connections.empty()) Close(m_connections.begin()->first);
  CloseWatched(m_loop, m_fd);
}

bool CWebServer::Open(const sockaddr_in& address, const std::string& strServerAddress, std::string& strError) {
  m_fd = OpenBoundSocket(SOCK_STREAM, address, m_nPort, strError);
  if (m_fd < 0) return false;
  m_strServerAddress = strServerAddress;
  m_loop.Watch(m_fd, [this] { OnAccept(); });
  return true;
}

void CWebServer::OnAccept() {
  const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  m_connections[fd].fd = fd;
  m_loop.Watch(fd, [this, fd] { OnReadable(fd); });
}

void CWebServer::Close(int fd) {
  m_connections.erase(fd);
  int nClosing = fd;
  CloseWatched(m_loop, nClosing);
}

void CWebServer::OnReadable(int fd) {
  auto it = m_connections.find(fd);
  if (it == m_connections.end()) return;
  char abBuffer[2048];
  const ssize_t nRead = recv(fd, abBuffer, sizeof abBuffer, 0);
  if (nRead <= 0) {
    Close(fd);
    return;
  }
  std::string& strRequest = it->second.strRequest;
  strRequest.append(abBuffer, size_t(nRead));
  if (strRequest.size() > kMaxRequest) {
    Close(fd);
    return;
  }
  const size_t nHeaderEnd = strRequest.find("\r\n\r\n");
  if (nHeaderEnd == std::string::npos) return;
  // "GET <target> HTTP/1.1", or a POST whose body (Content-Length) follows
  // the headers.
  const size_t nFirst = strRequest.find(' ');
  const size_t nSecond = nFirst == std::string::npos ? std::string::npos : strRequest.find(' ', nFirst + 1);
  const bool bPost = strRequest.compare(0, 5, "POST ") == 0;
  std::string strBody;
  if (bPost) {
    const size_t nLength = ContentLength(strRequest.substr(0, nHeaderEnd));
    if (strRequest.size() < nHeaderEnd + 4 + nLength) return;
    strBody = strRequest.substr(nHeaderEnd + 4, nLength);
  }
  TAnswer answer;
  if ((strRequest.compare(0, 4, "GET ") != 0 && !bPost) || nSecond == std::string::npos) {
    answer.nStatus = 400;
  } else {
    Serve(strRequest.substr(nFirst + 1, nSecond - nFirst - 1), strBody, answer);
  }
  m_loop.Forget(fd);  // the request is whole; the answer closes the connection
  const std::string strResponse = "HTTP/1.0 " + std::to_string(answer.nStatus) +
                                  (answer.nStatus == 200 ? " OK" : " Error") +
                                  "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(answer.nAnnouncedLength == std::string::npos ? answer.strBody.size()
                                                                                              : answer.nAnnouncedLength) +
                                  "\r\nConnection: close\r\n\r\n" + answer.strBody;
  m_loop.After(answer.nDelayMs, [this, fd, strResponse] {
    if (!m_connections.count(fd)) return;
    send(fd, strResponse.data(), strResponse.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    Close(fd);
  });
}

namespace {

bool DecodeHex(const std::string& strHex, std::string& strBytes) {
  for (size_t i = 0; i + 1 < strHex.size(); i += 2) {
    const std::string strByte = strHex.substr(i, 2);
    if (strByte.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    strBytes.push_back(char(std::stoi(strByte, nullptr, 16)));
  }
  return true;
}

}  // namespace

void CWebServer::Serve(const std::string& strTarget, const std::string& strBody, TAnswer& answer) {
  const size_t nQuestion = strTarget.find('?');
  const std::string strPath = strTarget.substr(0, nQuestion);
  const auto query = QueryOf(nQuestion == std::string::npos ? "" : strTarget.substr(nQuestion + 1));
  if (strPath == "/config.aspx") {
    ServeConfig(query, answer);
  } else if (strPath == "/dnsserver.aspx") {
    ServeDns(query, answer);
  } else if (strPath == "/MailTextV2.aspx") {
    m_log.Add("web mail subject=" + ValueOf(query, "subject") + " PRODUCT=" + ValueOf(query, "PRODUCT") +
              " ADR=" + ValueOf(query, "ADR") + " body=" + OneLine(strBody));
  } else if (strPath == "/applicationcrash.aspx") {
    m_log.Add("web crash error=" + ValueOf(query, "error") + " info=" + OneLine(ValueOf(query, "info")) +
              " dump=" + ValueOf(query, "dump"));
    for (const std::string& strLine : m_crashLines) answer.strBody += strLine + "\r\n";
  } else if (strPath == "/latestversion.aspx") {
    m_log.Add("web version vcir=" + ValueOf(query, "vcir") + " manual=" + ValueOf(query, "manual") +
              " username=" + ValueOf(query, "username") + " requestversion=" + ValueOf(query, "requestversion"));
    for (const std::string& strLine : m_versionLines) answer.strBody += strLine + "\r\n";
  } else if (m_contents.count(strPath)) {
    answer.strBody = m_contents[strPath].strBody;
    answer.nAnnouncedLength = m_contents[strPath].nAnnouncedLength;
  } else if (m_files.count(strPath)) {
    // A download the update check probes: only its headers are read.
    answer.strBody.assign(m_files[strPath], 'x');
  } else {
    answer.nStatus = 404;
  }
  m_log.Add("web " + strPath + " " + std::to_string(answer.nStatus));
}

void CWebServer::ServeConfig(const std::map<std::string, std::string>& query, TAnswer& answer) {
  const auto user = query.find("PUN");
  const auto version = query.find("PV");
  m_log.Add("web config PUN=" + (user == query.end() ? std::string("<none>") : user->second) +
            " PV=" + (version == query.end() ? std::string("<none>") : version->second));
  if (m_strConfigMode == "error") {
    answer.nStatus = 500;
    return;
  }
  const std::string strEnd = m_strConfigMode == "crlf" ? "\r\n" : "\n";
  for (const std::string& strLine : m_configLines) answer.strBody += strLine + strEnd;
  if (m_strConfigMode == "slow") answer.nDelayMs = kSlowMs;
}

void CWebServer::ServeDns(const std::map<std::string, std::string>& query, TAnswer& answer) {
  const auto name = query.find("dnsrequest");
  const std::string strName = name == query.end() ? std::string() : name->second;
  m_log.Add("web dns " + strName);
  if (strName.rfind("connectionserver", 0) == 0 || strName.rfind("connectiontcp", 0) == 0)
    answer.strBody = "ADDRESS=" + m_strServerAddress + "\r\n";
  else
    answer.strBody = "ERRORCODE=9003\r\nERRORMESSAGE=No such name\r\n";
}

bool CWebServer::Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply) {
  if (strVerb == "config-mode") {
    args >> m_strConfigMode;
  } else if (strVerb == "config-line") {
    std::string strLine;
    std::getline(args >> std::ws, strLine);
    m_configLines.push_back(strLine);
  } else if (strVerb == "config-clear") {
    m_configLines.clear();
  } else if (strVerb == "crash-line" || strVerb == "version-line") {
    std::string strLine;
    std::getline(args >> std::ws, strLine);
    (strVerb == "crash-line" ? m_crashLines : m_versionLines).push_back(strLine);
  } else if (strVerb == "crash-clear") {
    m_crashLines.clear();
  } else if (strVerb == "version-clear") {
    m_versionLines.clear();
  } else if (strVerb == "file") {
    std::string strPath;
    size_t nSize = 0;
    args >> strPath >> nSize;
    m_files[strPath] = nSize;
  } else if (strVerb == "file-hex") {
    std::string strPath, strHex;
    args >> strPath >> strHex;
    TContent content;
    if (strHex.size() % 2 != 0 || !DecodeHex(strHex, content.strBody)) {
      reply.push_back("error bad hex");
      return true;
    }
    size_t nLength = 0;
    if (args >> nLength) content.nAnnouncedLength = nLength;
    m_contents[strPath] = content;
  } else {
    return false;
  }
  reply.push_back("ok");
  return true;
}

}  // namespace loopop
