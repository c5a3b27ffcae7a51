// ServiceHandlers: every request the clients make of the service, the
// partner host and the update file host, answered from the ServiceStore.
//
// Independent of the HTTP server: a request is its method, decoded path,
// raw query and body; a reply is a status, a content type and a body.
// Input that fails validation gets a 4xx reply whose body is one line
// saying why. Nothing here logs key material.
//
// Ownership: the program owns it and hands it to the listener; the store,
// keys, clock and page table must outlive it. Threads: Handle may be
// called from any thread at the same time (the store serialises itself;
// everything else is read-only).
#ifndef SERVICE_SERVICE_HANDLERS_H_
#define SERVICE_SERVICE_HANDLERS_H_

#include <map>
#include <optional>
#include <string>

#include "base/keys/crypto_keys.h"
#include "platform/api/clock.h"
#include "service/account_sealer.h"
#include "service/service_store.h"

namespace corvane {

struct ServiceRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // decoded path, without the query
  std::string query;   // raw query without "?", escapes kept
  std::string body;
  std::string content_type;  // of the body, may be empty
  std::string host;          // the Host header, may be empty
};

struct ServiceReply {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
};

// A static file served at a path: the service's pages and the demo sites.
struct StaticFile {
  std::string content_type;
  std::string body;
};
using StaticFiles = std::map<std::string, StaticFile>;

class ServiceHandlers {
 public:
  // update_host: "scheme://host[:port]" of the update file host, the base
  // of the addresses the version reply names. keys: nullopt when the
  // service runs without its key files; then the version reply and the
  // crypto calls answer 503. accounts opens the stored account passwords
  // (only for the sign-in view page's account reply); null: that reply
  // answers 503.
  ServiceHandlers(ServiceStore& store, std::optional<ServiceKeys> keys,
                  const AccountSealer* accounts, Clock& clock,
                  std::string update_host, const StaticFiles* pages);

  ServiceReply Handle(const ServiceRequest& request);

 private:
  ServiceReply SiteList();
  ServiceReply ChannelList();
  ServiceReply Banner(const std::string& file);
  ServiceReply FieldList(const ServiceRequest& request);
  ServiceReply SigninList();
  ServiceReply Stat(const ServiceRequest& request);
  ServiceReply VersionQuery();
  ServiceReply UpdateFile(const std::string& version, const std::string& file);
  ServiceReply UpdateLog(const ServiceRequest& request);
  ServiceReply Crypto(const ServiceRequest& request);

  ServiceStore& store_;
  std::optional<ServiceKeys> keys_;
  const AccountSealer* accounts_;
  Clock& clock_;
  std::string update_host_;
  const StaticFiles* pages_;
};

// Replies with a status and one line of text.
ServiceReply TextReply(int status, std::string line);
ServiceReply JsonReply(std::string json);

}  // namespace corvane

#endif  // SERVICE_SERVICE_HANDLERS_H_
