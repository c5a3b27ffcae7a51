// The stand-in service's request handling: the input is the bytes a client
// sends on one connection (one or more requests), read by the service's
// HTTP server and answered by the service's handlers (over an in-memory
// database holding the demo data) or, when the first byte is odd, by the
// demo sites' listener.
#include <memory>
#include <string>

#include "core/crypto/test_keys.h"
#include "fuzz/fuzz_target.h"
#include "platform/linux/clock/real_clock.h"
#include "service/account_sealer.h"
#include "service/demo_data.h"
#include "service/demo_sites.h"
#include "service/http_server.h"
#include "service/service_handlers.h"
#include "service/service_store.h"

namespace corvane {

void AddEmbeddedPages(StaticFiles* files);
void AddEmbeddedDemoSites(StaticFiles* files);

namespace {

// The input as a connection: reads give it out, writes are dropped.
class InputStream : public RequestStream {
 public:
  explicit InputStream(std::string_view input) : input_(input) {}
  bool WaitForRequest() override { return at_ < input_.size(); }
  void StartHeaders() override {}
  void StartBody() override {}
  bool is_readable() const override { return at_ < input_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    if (at_ >= input_.size()) return -1;
    const size_t n = std::min(size, input_.size() - at_);
    input_.copy(ptr, n, at_);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char*, size_t size) override {
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8787;
  }
  socket_t socket() const override { return -1; }

 private:
  std::string_view input_;
  size_t at_ = 0;
};

struct Service {
  Service() {
    std::string error;
    store = ServiceStore::Open(":memory:", &error);
    sealer = AccountSealer::Create(std::string(AccountSealer::kKeySize, 'k'),
                                   &error);
    ServiceData demo = DemoData();
    sealer->SealAll(&demo, &error);
    store->ReplaceAll(demo, &error);
    AddEmbeddedPages(&pages);
    AddEmbeddedDemoSites(&demo_files);
    handlers = std::make_unique<ServiceHandlers>(
        *store, TestKeySet(0).ServiceSide(), sealer.get(), clock,
        "http://127.0.0.1:8787", &pages);
    service = std::make_unique<ServiceHttpServer>(
        [this](const ServiceRequest& r) { return handlers->Handle(r); },
        ReadDeadlines());
    demo_sites = std::make_unique<ServiceHttpServer>(
        [this](const ServiceRequest& r) {
          return HandleDemoRequest(demo_files, r);
        },
        ReadDeadlines());
  }
  RealClock clock;
  std::unique_ptr<ServiceStore> store;
  std::unique_ptr<AccountSealer> sealer;
  StaticFiles pages;
  StaticFiles demo_files;
  std::unique_ptr<ServiceHandlers> handlers;
  std::unique_ptr<ServiceHttpServer> service;
  std::unique_ptr<ServiceHttpServer> demo_sites;
};

}  // namespace
}  // namespace corvane

CORVANE_FUZZ_TARGET(service_request) {
  using namespace corvane;
  if (size == 0) return 0;
  static Service* service = new Service();
  InputStream stream(FuzzText(data + 1, size - 1));
  (data[0] % 2 ? service->demo_sites : service->service)->Serve(stream);
  return 0;
}
