// ServiceHandlers: every request the clients make of the service, the
// partner host and the update file host, answered from the ServiceStore.
//
// Independent of the HTTP server: a request is its method, decoded path,
// raw query and body; a reply is a status, a content type and a body.
// Input that fails validation gets a 4xx reply whose body is one line
// saying why. Nothing here logs key material.
//
// Requests are dispatched by a table of routes (service_routes.cc): the
// first route whose path matches, exactly or as a prefix, answers when the
// method is one it takes; a path no route matches is a page, or 404.
//
// Ownership: the program owns it and hands it to the listener; the store,
// keys, clock and page table must outlive it. Threads: Handle may be
// called from any thread at the same time (the store serialises itself;
// everything else is read-only).
#ifndef SERVICE_SERVICE_HANDLERS_H_
#define SERVICE_SERVICE_HANDLERS_H_

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/keys/crypto_keys.h"
#include "platform/api/clock.h"
#include "service/account_sealer.h"
#include "service/query_text.h"
#include "service/service_store.h"

namespace Json {
class Value;
}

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

  // What a route's handler is given: the request, the rest of the path
  // after a prefix route's path (empty for an exact one), and the decoded
  // pairs of the query or form body the route reads (empty otherwise).
  struct RouteCall {
    const ServiceRequest& request;
    std::string_view rest;
    const QueryPairs& pairs;
  };
  struct Route {
    enum class Methods { kGet, kPost, kGetOrPost };  // kGet takes HEAD too
    enum class Reads { kNothing, kQuery, kFormBody };
    std::string_view path;
    bool prefix;  // path begins every path of the route
    Methods methods;
    std::string_view wrong_method;  // the 405 line for another method
    // Malformed pairs are refused with 400 before the handler runs.
    Reads reads;
    ServiceReply (ServiceHandlers::*handle)(const RouteCall& call);
  };
  // The routes, in the order they are tried.
  static std::span<const Route> Routes();
  // The first route matching `path`, or null.
  static const Route* FindRoute(std::string_view path);

 private:
  // The catalogue host and the sign-in list (service_handlers.cc).
  ServiceReply SiteList(const RouteCall& call);
  ServiceReply ChannelList(const RouteCall& call);
  ServiceReply Banner(const RouteCall& call);
  ServiceReply FieldList(const RouteCall& call);
  ServiceReply SigninList(const RouteCall& call);
  ServiceReply Stat(const RouteCall& call);
  ServiceReply StaticPage(const std::string& path);
  // The update service and host (update_handlers.cc).
  ServiceReply VersionQuery(const RouteCall& call);
  ServiceReply UpdateFile(const RouteCall& call);
  ServiceReply UpdateLog(const RouteCall& call);
  // The calls of the service's pages (crypto_handlers.cc).
  ServiceReply Profile(const RouteCall& call);
  ServiceReply UserInfo(const RouteCall& call);
  ServiceReply AccountList(const RouteCall& call);
  ServiceReply AuthInfo(const RouteCall& call);
  ServiceReply Encrypt(const RouteCall& call);
  ServiceReply Decrypt(const RouteCall& call);
  ServiceReply Phone(const RouteCall& call);
  ServiceReply UnknownCall(const RouteCall& call);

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
// Replies with `value` as compact UTF-8 JSON.
ServiceReply JsonValueReply(const Json::Value& value);

}  // namespace corvane

#endif  // SERVICE_SERVICE_HANDLERS_H_
