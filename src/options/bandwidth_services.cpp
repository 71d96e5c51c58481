// The network headers go before windows.h.
#include "options/net_adapters.h"

#include "options/bandwidth_services.h"

#include <utility>

#include "base/identity.h"
#include "mainwnd/ports/diagnostics_port.h"
#include "net/dns_query.h"
#include "options/bandwidth_page.h"
#include "options/optionsres.h"
#include "options/wan_testing.h"
#include "shell/applog.h"
#include "shell/resourcestrings.h"

namespace {

// The operator's DNS-over-HTTP page.
CString DnsOverHttpPage() { return GetClientUrl() + "/dnsserver.aspx"; }

// A page's WAN quality test with a probe socket of its own.
class CPageWanTest final : public IWanTest {
 public:
  explicit CPageWanTest(std::shared_ptr<IWanDns> pDns) : m_test(std::move(pDns), &m_udp, GetWanConfigName()) {}
  void Start(CZelBase* pLog) override { m_test.Start(pLog); }
  void StartWanTest(TCallback pCallback, void* pUser) override { m_test.StartWanTest(pCallback, pUser); }
  void StopWanTest() override { m_test.StopWanTest(); }
  void Shutdown() override { m_test.Shutdown(); }

 private:
  // Declared before m_test, which is given its address: the socket is constructed first and
  // destroyed last.
  CWanUdpSocket m_udp;
  CWanTesting m_test;
};

}  // namespace

// m_pResolver is built from the plain pointer in m_pDnsQuery, so the class has to declare
// m_pDnsQuery first. The WAN tests that SetUpPage makes itself share m_pWanDns.
CBandwidthTestServices::CBandwidthTestServices(IBandwidthStatsSender* pSender, TWanTestMaker fnMakeWanTest)
    : m_pSender(pSender),
      m_fnMakeWanTest(std::move(fnMakeWanTest)),
      m_pDnsQuery(std::make_unique<Zel::Ng::Dns::CDnsQuery>()),
      m_pResolver(std::make_unique<CBandwidthResolver>(m_pDnsQuery.get(), GetOperatorDnsServer(), DnsOverHttpPage())),
      m_pWanDns(std::make_shared<CWanDns>(GetOperatorDnsServer())) {
  GetBandwidthTestServer(m_strServer, m_nPort);
}

CBandwidthTestServices::~CBandwidthTestServices() {
  if (m_bDnsStarted) m_pDnsQuery->Stop();
}

// One socket adapter for each engine, made on first use. The vector holds pointers, so an adapter
// keeps its address when the vector grows and pages set up earlier can go on using theirs.
IBandwidthSockets* CBandwidthTestServices::SocketsOn(CZelAsyncSocket* pEngine) {
  for (const auto& pSockets : m_sockets)
    if (pSockets->Engine() == pEngine) return pSockets.get();
  m_sockets.push_back(std::make_unique<CBandwidthSockets>(pEngine));
  return m_sockets.back().get();
}

void CBandwidthTestServices::SetUpPage(CBandwidthTestDlg& page, IDiagnosticsPort& diagnostics, EMode eMode) {
  // The DNS query is started under this lock once for all pages. Without a lock, or when Start
  // fails, the flag stays false and the next page tries again.
  CSyncObject* pLock = diagnostics.KernelLock();
  // The resolvers' answers come under the lock the test runs under.
  if (!m_bDnsStarted && pLock) m_bDnsStarted = m_pDnsQuery->Start(pLock);
  std::unique_ptr<IWanTest> pWanTest =
      m_fnMakeWanTest ? m_fnMakeWanTest() : std::make_unique<CPageWanTest>(m_pWanDns);
  // The page gets plain pointers to the sockets and the resolver owned here, so this object has to
  // outlive the page.
  page.SetParameters(pLock, SocketsOn(diagnostics.SocketEngine()), m_pResolver.get(), std::move(pWanTest), m_pSender,
                     eMode, GetApplicationLog(), m_strServer, m_nPort);
  if (m_fnRatingPageUrl) page.SetRatingPageUrl(m_fnRatingPageUrl());
}

void CBandwidthTestServices::RunBandwidthTest(void* hParent, IDiagnosticsPort& diagnostics) {
  CBandwidthTestParentDlg host(CWnd::FromHandle(static_cast<HWND>(hParent)));
  // Has to come before DoModal, because the page's OnInitDialog runs inside that call and
  // initialises the test with these parameters. DoModal returns once the dialog has closed, so the
  // host can live on the stack.
  SetUpPage(host.Page(), diagnostics, eStandAlone);
  host.SetCaption(LoadResourceString(IDS_BANDWIDTH_CAPTION));
  host.DoModal();
}
