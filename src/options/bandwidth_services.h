// The bandwidth test's services in the running program: connections on the
// program's socket engine, the three resolvers (the system's, the operator's
// name server and its DNS-over-HTTP page), a WAN quality test of the page's
// own, and a sender for the run's statistics. The test's server is the one
// the product's identity names. It gives the getting-started wizard's page
// its services and runs the stand-alone host for the main window's command.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "afx/afxstr.h"
#include "mainwnd/ports/bandwidth_test_port.h"
#include "options/bandwidth_results.h"

class CBandwidthResolver;
class CBandwidthSockets;
class CBandwidthTestDlg;
class CWanDns;
class CZelAsyncSocket;
namespace Zel::Ng::Dns {
class CDnsQuery;
}

class CBandwidthTestServices final : public IBandwidthTestPort {
 public:
  enum EMode : uint32_t { eStandAlone = 1, eGettingStarted = 2 };

  typedef std::function<std::unique_ptr<IWanTest>()> TWanTestMaker;

  // The statistics of every run go to the sender, which outlives this.
  // Each page gets a WAN quality test of its own on the program's resolvers
  // and a probe socket of its own, unless a maker is given.
  explicit CBandwidthTestServices(IBandwidthStatsSender* pSender, TWanTestMaker fnMakeWanTest = nullptr);
  ~CBandwidthTestServices() override;

  // The address of the operator's page that explains the rating, asked
  // for each page (it carries the language of the moment).
  void SetRatingPageUrl(std::function<CString()> fnUrl) { m_fnRatingPageUrl = std::move(fnUrl); }

  // Before the page is created; it must be gone before this object.
  void SetUpPage(CBandwidthTestDlg& page, IDiagnosticsPort& diagnostics, EMode eMode);

  // IBandwidthTestPort
  void RunBandwidthTest(void* hParent, IDiagnosticsPort& diagnostics) override;

 private:
  IBandwidthSockets* SocketsOn(CZelAsyncSocket* pEngine);

  IBandwidthStatsSender* m_pSender;
  TWanTestMaker m_fnMakeWanTest;
  std::function<CString()> m_fnRatingPageUrl;
  CString m_strServer;
  uint16_t m_nPort = 443;
  std::unique_ptr<Zel::Ng::Dns::CDnsQuery> m_pDnsQuery;
  bool m_bDnsStarted = false;
  std::unique_ptr<CBandwidthResolver> m_pResolver;
  std::shared_ptr<CWanDns> m_pWanDns;
  // One per socket engine a page was given (the program has one).
  std::vector<std::unique_ptr<CBandwidthSockets>> m_sockets;
};
