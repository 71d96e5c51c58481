// The media side of the operator: a media-gateway stub that echoes the
// media a client sends on a stream back to it, and a relay on TCP port 443
// that passes relayed channel traffic between the connections holding the
// same relay token (back to the sender when it holds the token alone).
//
// A test opens a stream with the form the client will send (gateway, short,
// codec or RTP) and the client's public key; the stream gets its own UDP
// port (or waits for the next TCP connection to port 443) and a session
// key, which goes back to the test wrapped for that public key. Every frame
// received is logged with its deciphered header, then echoed in the form
// the client reads.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operator/message_log.h"
#include "operator/session_cipher.h"
#include "operator/tcp_link.h"
#include "operator/udp_endpoint.h"
#include "p2p/extended_sequence.h"
#include "p2p/media_framing.h"

namespace loopop {

class CMediaStub {
 public:
  CMediaStub(CEventLoop& loop, CMessageLog& log, const sockaddr_in& address, uint64_t nSeed)
      : m_loop(loop), m_log(log), m_address(address), m_tcp(loop), m_nSeed(nSeed) {}
  ~CMediaStub();

  // Listens on TCP port nTcpPort of the media address.
  bool Open(uint16_t nTcpPort, std::string& strError);
  // A stream for the form ("gateway", "short", "codec" or "rtp") over "udp"
  // or "tcp"; on success the reply holds the UDP port (0 for TCP), the
  // channel word of the gateway form and the wrapped session key in hex.
  bool AddStream(const std::string& strForm, const std::string& strTransport, int nClientChannel, int nCodec,
                 const std::string& strPublicKeyHex, std::string& strReply);
  // A PSTN call's gateway stream over UDP: the client sends the gateway
  // form enciphered with the session key of its server link, and hears
  // the echo in the short form on its channel.
  struct TPstnStream {
    int nStream = 0;       // the gateway form's channel word
    uint32_t nAddress = 0; // network byte order
    uint16_t nPort = 0;
  };
  bool AddPstnStream(const blobkeys::Bytes& key, int nClientChannel, int nCodec, TPstnStream& opened,
                     std::string& strError);
  bool CloseStream(int nStream);
  uint64_t Pump(uint64_t nNowMs);

 private:
  struct TStream {
    int nId = 0;
    Zel::P2P::EMediaForm eSent = Zel::P2P::EMediaForm::eGateway;  // the form the client sends
    bool bPeerLayout = false;         // sent as to a peer (short form): channel byte first
    std::unique_ptr<CSessionCipher> pCipher;
    std::unique_ptr<CUdpEndpoint> pUdp;
    CTcpConnection* pTcp = nullptr;   // a TCP stream's connection once bound
    bool bTcp = false;
    Zel::Ng::Signalling::TP2PAddressInfo reply;  // how the echo is framed
    CExtendedSequence sequence;
  };

  // The stream's cipher and, over UDP, its endpoint (nPort 0 for TCP).
  bool OpenStream(TStream& stream, const blobkeys::Bytes& key, uint16_t& nPort, std::string& strError);
  void OnMedia(TStream& stream, std::vector<uint8_t>& datagram, const sockaddr_in* pFrom);
  void OnTcpFrame(CTcpConnection& connection, const uint8_t* pData, uint32_t nLength);
  void OnRelayFrame(CTcpConnection& connection, const uint8_t* pData, uint32_t nLength);

  CEventLoop& m_loop;
  CMessageLog& m_log;
  sockaddr_in m_address;
  CTcpListener m_tcp;
  uint64_t m_nSeed;
  int m_nNextStream = 1;
  std::map<int, std::unique_ptr<TStream>> m_streams;
  std::map<uint64_t, std::unique_ptr<CTcpConnection>> m_connections;
  std::map<uint64_t, TStream*> m_boundStreams;           // connection id -> stream
  std::map<uint64_t, uint16_t> m_relayTokens;            // connection id -> relay token
};

}  // namespace loopop
