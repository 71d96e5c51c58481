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
//
// The gateway streams of calls to and from numbers can be the far end of a
// call instead: each decodes what it hears with the call's codec, and once
// given a tone it plays that tone (one 20 ms frame at a time, on its own
// sequence numbers) in place of the echo. Commands (control_channel.h):
//
//   stream form own|rtp               the form later gateway streams announce: the
//                                     own header (the default) or RTP
//   stream tone next <hz>...          tones for the next gateway streams, one each in
//                                     the order they open (0: echo; the last one stays)
//   stream tone <id> <hz> [amplitude] what stream <id> plays from now on (0: echo)
//   stream sequence next <n>          the first sequence number the next streams play
//   stream faults <id> in|out <spec>  loss, duplicates, reordering, corruption, delay
//                                     and jitter on what the stream receives or sends
//                                     (the lossy link's "loss=.. jitter=.." text)
//   stream heard <id> <hz> [ms]       over the last ms (1000) of what stream <id>
//                                     heard: "ok frames=.. hz=.. rms=.. share=..
//                                     sent=.. wraps=.."
//   stream list                       "ok" and the ids of the open gateway streams
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operator/gateway_voice.h"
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
    bool bRtp = false;     // the stream speaks RTP: the call's offer or answer says so
  };
  bool AddPstnStream(const blobkeys::Bytes& key, int nClientChannel, int nCodec, TPstnStream& opened,
                     std::string& strError);
  bool CloseStream(int nStream);
  uint64_t Pump(uint64_t nNowMs);
  // The "stream" commands above; false for another verb.
  bool Command(const std::string& strVerb, std::istream& args, std::vector<std::string>& reply);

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
    // A gateway stream's far end: its voice, where the client was last
    // heard from, and the media it plays on its own sequence numbers.
    std::unique_ptr<CGatewayVoice> pVoice;
    CExtendedSequence heard;
    sockaddr_in client = {};
    bool bClientKnown = false;
    uint16_t nPlaySequence = 0;
    uint64_t nPlayFirst = 0;       // the first played number, extended
    CExtendedSequence played;
    uint64_t nPlayed = 0;
    uint64_t nPlayDueMs = 0;       // when the next played frame is due; 0: not playing
    uint64_t nPlayTimer = 0;
  };

  // The stream's cipher and, over UDP, its endpoint (nPort 0 for TCP).
  bool OpenStream(TStream& stream, const blobkeys::Bytes& key, uint16_t& nPort, std::string& strError);
  void OnMedia(TStream& stream, std::vector<uint8_t>& datagram, const sockaddr_in* pFrom);
  // Sends one frame of payload in the form the client reads.
  void SendFrame(TStream& stream, const uint8_t* pPayload, uint32_t nPayload, uint16_t nSequence,
                 uint64_t nExtended, const sockaddr_in* pTo);
  // The played media: starts once the client is heard, one frame every 20 ms.
  void StartPlaying(TStream& stream);
  void PlayFrame(int nStream);
  TStream* FindGatewayStream(std::istream& args, std::string& strError);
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
  // What the next gateway streams are made with.
  bool m_bNextRtp = false;
  std::vector<double> m_nextTones;  // consumed in order; the last one stays
  uint16_t m_nNextPlaySequence = 1000;
};

}  // namespace loopop
