// The service's route table and the dispatch over it.
#include <string>

#include "service/service_handlers.h"

namespace corvane {
namespace {

using Route = ServiceHandlers::Route;
using Methods = Route::Methods;
using Reads = Route::Reads;

// Reply text for any method other than GET, HEAD and POST, for a POST to a path with no route, and
// for routes that give no line of their own.
constexpr char kNotAllowed[] = "method not allowed";
constexpr char kPageCallsPost[] = "the page calls are POSTs";

// A prefix route takes every path that begins with its path, so "/api/" takes "/api/nothing"; any
// other route takes only its exact path.
bool Matches(const Route& route, std::string_view path) {
  return route.prefix ? path.starts_with(route.path) : path == route.path;
}

}  // namespace

// The table is one static array, so the Route pointers FindRoute returns stay valid and compare
// equal across calls.
std::span<const Route> ServiceHandlers::Routes() {
  using H = ServiceHandlers;
  // First match wins: an exact route sits before a prefix route that covers
  // it.
  static constexpr Route kRoutes[] = {
      // The update host: release notes and bundles, fetched with POST (the
      // updater) or GET (a person looking).
      {"/data/bsk/", true, Methods::kGetOrPost, kNotAllowed, Reads::kNothing,
       &H::UpdateFile},
      {"/client/version/get.json", false, Methods::kPost,
       "the version query is a POST", Reads::kNothing, &H::VersionQuery},
      // The calls of the service's pages; any other /api/ path is an
      // unknown call.
      {"/api/profile", false, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::Profile},
      {"/api/user_info", false, Methods::kPost, kPageCallsPost,
       Reads::kFormBody, &H::UserInfo},
      {"/api/accounts", false, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::AccountList},
      {"/api/auth_info", false, Methods::kPost, kPageCallsPost,
       Reads::kFormBody, &H::AuthInfo},
      {"/api/encrypt", false, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::Encrypt},
      {"/api/decrypt", false, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::Decrypt},
      {"/api/phone", false, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::Phone},
      {"/api/", true, Methods::kPost, kPageCallsPost, Reads::kFormBody,
       &H::UnknownCall},
      // The catalogue host, the sign-in list, statistics and update reports.
      {"/data/site/list.json", false, Methods::kGet, kNotAllowed,
       Reads::kNothing, &H::SiteList},
      {"/data/site/banner/qyr_channel.list", false, Methods::kGet, kNotAllowed,
       Reads::kNothing, &H::ChannelList},
      {"/data/site/banner/", true, Methods::kGet, kNotAllowed, Reads::kNothing,
       &H::Banner},
      {"/data/site/field/list.json", false, Methods::kGet, kNotAllowed,
       Reads::kQuery, &H::FieldList},
      {"/resources/veyclient/data/channel.lst", false, Methods::kGet,
       kNotAllowed, Reads::kNothing, &H::SigninList},
      {"/client/stat.json", false, Methods::kGet, kNotAllowed, Reads::kQuery,
       &H::Stat},
      {"/client/update/log.json", false, Methods::kGet, kNotAllowed,
       Reads::kQuery, &H::UpdateLog},
  };
  return kRoutes;
}

// Scans in table order and returns the first match, or nullptr when none matches, as for "/".
const Route* ServiceHandlers::FindRoute(std::string_view path) {
  for (const Route& route : Routes()) {
    if (Matches(route, path)) return &route;
  }
  return nullptr;
}

ServiceReply ServiceHandlers::Handle(const ServiceRequest& request) {
  // HEAD is answered like GET.
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  // Checked before the route lookup, so even a static page answers 405 to PUT or OPTIONS.
  if (!get && !post) return TextReply(405, kNotAllowed);

  const Route* route = FindRoute(request.path);
  if (route == nullptr) {
    // Paths without a route are static pages, which only GET and HEAD can fetch.
    if (!get) return TextReply(405, kNotAllowed);
    return StaticPage(request.path);
  }
  // A kGet route needs GET or HEAD and a kPost route needs POST: for a POST to a kGet route, (true
  // == false) is false, so the reply is 405 with the route's own line.
  const bool allowed = route->methods == Methods::kGetOrPost ||
                       (route->methods == Methods::kGet) == get;
  if (!allowed) return TextReply(405, std::string(route->wrong_method));

  QueryPairs pairs;
  // Only kQuery and kFormBody routes parse anything; a parse failure answers 400 before the
  // handler runs, and kNothing routes get empty pairs.
  if (route->reads != Reads::kNothing) {
    const bool query = route->reads == Reads::kQuery;
    std::optional<QueryPairs> parsed =
        ParseQuery(query ? request.query : request.body);
    if (!parsed) {
      return TextReply(400, query ? "malformed query" : "malformed form body");
    }
    pairs = std::move(*parsed);
  }
  // The part of the path after the route's path, which Matches guarantees is its start:
  // "/data/site/banner/7.html" gives "7.html", and an exact route gives the empty view.
  const std::string_view rest =
      std::string_view(request.path).substr(route->path.size());
  return (this->*route->handle)(RouteCall{request, rest, pairs});
}

}  // namespace corvane
