// Encoding and decoding speed of three typical messages (a logon, a call
// set-up and a contact list of 200 contacts), each beside memcpy of the
// same bytes. Prints ns per message, MB/s, and the ratio to memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "signalling/message.h"

namespace {

using M = CVoipSignalingMessageV2;

// Fixed header values keep the three messages comparable from run to run; only the type differs
// between them.
void StampHeader(M& m, int32_t nType) {
  m.m_ieHeaderV2.nMessageType = nType;
  m.m_ieHeaderV2.nSessionId = 0x12345678;
  m.m_ieHeaderV2.nSequenceNumber = 4711;
  m.m_ieHeaderV2.strUserName = "alice.example";
}

// Filling an element and marking it present are separate steps, so a field added here also needs
// its entry in the SetPresent loop. The MAC and private address elements are marked without being
// filled and go in with their default values.
M Logon() {
  M m;
  StampHeader(m, MT_LOGON);
  m.m_iePasswordV1.strText = "correct horse";
  m.m_ieUserstatusV2 = {3, false};
  m.m_ieProductInfoV1 = {100, 580};
  m.m_ieProcessVersionV1 = {1, 4, 1, 462};
  m.m_ieLogonMediaInfoV1.nCodecCount = 4;
  const uint32_t anCodecs[] = {4, 10, 3, 9, 1};
  std::copy(std::begin(anCodecs), std::end(anCodecs), m.m_ieLogonMediaInfoV1.anCodecs);
  m.m_ieWxxInfoV1 = {0, 156};
  // The text is 300 characters long: 3 for "PK:", 296 filler letters and the closing semicolon.
  m.m_ieUniqueIdV1.strText = ("PK:" + std::string(296, 'A') + ";").c_str();
  m.m_ieChecksumV1.nValue = 0x1234ABCD;
  m.m_ieDisplayPictureChecksumV1.nValue = 77;
  for (auto e : {M::ePasswordV1, M::eUserstatusV2, M::eProductInfoV1, M::eProcessVersionV1, M::eLogonMediaInfoV1,
                 M::eWxxInfoV1, M::eUniqueIdV1, M::eChecksumV1, M::eDisplayPictureChecksumV1, M::eMacAddressV1,
                 M::ePrivateAddressV1})
    m.SetPresent(e);
  return m;
}

// Works like Logon, with the destination, source and media elements of a call. The date and time,
// MAC address and session type are marked present but keep their defaults.
M CallSetup() {
  M m;
  StampHeader(m, MT_CALL_SETUP);
  m.m_ieDestinationV1 = {2, "+493012345678"};
  m.m_ieSourceV3 = {1, false, "alice.example", false, 0};
  m.m_ieMediaInfoV2.nCodecCount = 5;
  const uint32_t anCodecs[] = {16, 5, 4, 1, 10};
  std::copy(std::begin(anCodecs), std::end(anCodecs), m.m_ieMediaInfoV2.anCodecs);
  m.m_ieMediaInfoV2.nChannelByte = 0x43;
  m.m_ieMediaInfoV2.bShortForm = m.m_ieMediaInfoV2.bCodecForm = m.m_ieMediaInfoV2.bRtp = 1;
  m.m_ieCallIdV1 = {true, 3};
  m.m_ieProcessVersionV1 = {1, 4, 1, 462};
  m.m_ieUniqueIdV1.strText = ("PK:" + std::string(296, 'B') + ";").c_str();
  m.m_iePSTNCallStartStatsV1.nCallerNatType = 2;
  m.m_ieCallerIdV2.strCallerId = "+4915112345678";
  for (auto e : {M::eDestinationV1, M::eSourceV3, M::eMediaInfoV2, M::eCallIdV1, M::eDateTimeV1, M::eProcessVersionV1,
                 M::eMacAddressV1, M::eUniqueIdV1, M::ePSTNCallStartStatsV1, M::eCallerIdV2, M::eSessionTypeV1})
    m.SetPresent(e);
  return m;
}

// The contacts go in through AddUserInfo as list entries, so there is no SetPresent loop here as
// in the other two messages.
M ContactInfo() {
  M m;
  StampHeader(m, MT_CONTACT_INFO);
  for (int i = 0; i < 200; ++i) {
    // A fresh record per contact, so nothing carries over from the one before. User names run from
    // contact.000 to contact.199 at one length, while display names and mail addresses grow with
    // the digits of i.
    M::IEUserInfoV2 u;
    u.nKind = 1;
    u.strUserName.Format("contact.%03d", i);
    u.strDisplayName.Format("Contact Number %d", i);
    u.nStatus = 3;
    u.aNumbers[0] = {3, "+491701234567"};
    u.aNumbers[1] = {1, "+49301234567"};
    u.nCountry = 276;
    u.strCity = "Berlin";
    u.strEmail.Format("contact%d@example.org", i);
    m.AddUserInfo(u);
  }
  return m;
}

// Takes the message by value, so that encoding works on a copy and the caller's message stays as
// built. Encoding starts at offset 12 of the buffer and GetEncodedLength counts from the buffer's
// start, so an encoded length of 112 yields 100 bytes. A message that cannot be encoded ends the
// program before anything is timed.
std::vector<uint8_t> EncodedBytes(M m) {
  if (!m.EncodeAt(eContextToServer, 12, true)) abort();
  return std::vector<uint8_t>(m.GetBuffer() + 12, m.GetBuffer() + m.GetEncodedLength());
}

// The builder is a template argument, so each message gets its own instance of the benchmark.
// Building the message and finding its size stay outside the timed loop.
template <M (*Make)()>
void BM_Encode(benchmark::State& state) {
  M m = Make();
  const size_t nBytes = EncodedBytes(m).size();
  for (auto _ : state) {
    // DoNotOptimize keeps the result alive and ClobberMemory makes the compiler treat the written
    // bytes as read; without them it could drop work whose outcome nobody uses.
    benchmark::DoNotOptimize(m.EncodeAt(eContextToServer, 12, true));
    benchmark::ClobberMemory();
  }
  // Counts the message bytes without the 12 in front, the same number that the decode and memcpy
  // runs use, so the MB/s figures compare directly.
  state.SetBytesProcessed(int64_t(state.iterations() * nBytes));
}

template <M (*Make)()>
void BM_Decode(benchmark::State& state) {
  const std::vector<uint8_t> wire = EncodedBytes(Make());
  // One message object serves all iterations, so its construction is not part of the time
  // measured.
  M m;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Decode(eContextReceived, wire.data(), uint32_t(wire.size()), true));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * wire.size()));
}

// The baseline: the same encoded bytes copied into a buffer allocated before the loop, so no
// allocation is timed.
template <M (*Make)()>
void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t> wire = EncodedBytes(Make());
  std::vector<uint8_t> copy(wire.size());
  for (auto _ : state) {
    memcpy(copy.data(), wire.data(), wire.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * wire.size()));
}

// PrintRatios builds these names again from the message and the suffixes /memcpy, /encode and
// /decode, so a change here must be made there too.
BENCHMARK_TEMPLATE(BM_Memcpy, Logon)->Name("logon/memcpy");
BENCHMARK_TEMPLATE(BM_Encode, Logon)->Name("logon/encode");
BENCHMARK_TEMPLATE(BM_Decode, Logon)->Name("logon/decode");
BENCHMARK_TEMPLATE(BM_Memcpy, CallSetup)->Name("call_setup/memcpy");
BENCHMARK_TEMPLATE(BM_Encode, CallSetup)->Name("call_setup/encode");
BENCHMARK_TEMPLATE(BM_Decode, CallSetup)->Name("call_setup/decode");
BENCHMARK_TEMPLATE(BM_Memcpy, ContactInfo)->Name("contacts_200/memcpy");
BENCHMARK_TEMPLATE(BM_Encode, ContactInfo)->Name("contacts_200/encode");
BENCHMARK_TEMPLATE(BM_Decode, ContactInfo)->Name("contacts_200/decode");

// The codec's time per message over memcpy's.
void PrintRatios(const Zel::Bench::CRunCollector& results) {
  for (const char* pszMessage : {"logon", "call_setup", "contacts_200"}) {
    const std::string strBase(pszMessage);
    const double dCopy = results.RealTime(strBase + "/memcpy");
    // Without a positive memcpy time there is nothing to divide by, and the message gets no line.
    // With 20 ns for memcpy and 500 ns for encode, the line shows 25.0x.
    if (dCopy <= 0) continue;
    printf("%-13s encode %6.1fx memcpy, decode %6.1fx memcpy\n", pszMessage,
           results.RealTime(strBase + "/encode") / dCopy, results.RealTime(strBase + "/decode") / dCopy);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Zel::Bench::CRunCollector results;
  return Zel::Bench::RunAndPrint(argc, argv, results, PrintRatios);
}
