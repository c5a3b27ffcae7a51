/*
 * Shared setup and checking for CurlNetwork's libcurl transfers. ConfigureTransfer applies the
 * common options to an easy handle. ResultFromCurl maps a finished transfer's CURLcode and message
 * onto NetResult through kErrorTable. CheckUrl and CheckRequest reject requests before any handle
 * exists. CurlStream::Open calls EnsureCurlInitialized after CheckUrl and before creating handles.
 */
#include "platform/linux/curl_network/curl_transfer.h"

#include <mutex>
#include <string_view>

namespace corvane {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Letters, digits and the listed symbols form the token characters that method names and header
// names must consist of.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
      (c >= '0' && c <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) !=
         std::string_view::npos;
}

// libcurl's codes that mean more than "the transfer failed".
constexpr struct {
  // Codes not listed map to kTransfer in ResultFromCurl.
  CURLcode code;
  NetError error;
} kErrorTable[] = {
    {CURLE_URL_MALFORMAT, NetError::kBadRequest},
    {CURLE_BAD_FUNCTION_ARGUMENT, NetError::kBadRequest},
    {CURLE_COULDNT_RESOLVE_PROXY, NetError::kConnect},
    {CURLE_COULDNT_RESOLVE_HOST, NetError::kConnect},
    {CURLE_COULDNT_CONNECT, NetError::kConnect},
    {CURLE_OPERATION_TIMEDOUT, NetError::kTimedOut},
    {CURLE_SSL_CONNECT_ERROR, NetError::kTls},
    {CURLE_PEER_FAILED_VERIFICATION, NetError::kTls},
    {CURLE_SSL_CERTPROBLEM, NetError::kTls},
    {CURLE_SSL_CIPHER, NetError::kTls},
    {CURLE_SSL_CACERT_BADFILE, NetError::kTls},
    {CURLE_SSL_ISSUER_ERROR, NetError::kTls},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, NetError::kTls},
    {CURLE_SSL_INVALIDCERTSTATUS, NetError::kTls},
    {CURLE_SSL_CRL_BADFILE, NetError::kTls},
    {CURLE_SSL_ENGINE_NOTFOUND, NetError::kTls},
    {CURLE_SSL_ENGINE_SETFAILED, NetError::kTls},
    {CURLE_SSL_ENGINE_INITFAILED, NetError::kTls},
    {CURLE_SSL_SHUTDOWN_FAILED, NetError::kTls},
    {CURLE_ABORTED_BY_CALLBACK, NetError::kCancelled},
};

NetResult BadRequest(std::string message) {
  NetResult result;
  result.error = NetError::kBadRequest;
  result.message = std::move(message);
  return result;
}

}  // namespace

void EnsureCurlInitialized() {
  static std::once_flag once;
  // call_once makes concurrent first calls wait for the single curl_global_init.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool ConfigureTransfer(CURL* easy, const std::string& url,
                       const TransferOptions& options, char* error_buffer) {
  // Emptied first so no stale message from an earlier transfer is reported; ResultFromCurl falls
  // back to curl_easy_strerror when it stays empty.
  error_buffer[0] = '\0';
  bool ok = true;
  // Every option is still attempted after a failure, but ok stays false once any setopt fails.
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer));
  set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  // An empty ca_file leaves libcurl's default bundle; peer and host verification stay on either
  // way.
  if (!options.ca_file.empty()) {
    set(curl_easy_setopt(easy, CURLOPT_CAINFO, options.ca_file.c_str()));
  }
  set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds));
  set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                       kStallLimitBytesPerSecond));
  set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallTimeSeconds));
  set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects));
  // Proxies come from the environment (http_proxy, https_proxy, no_proxy),
  // which libcurl reads by itself; CONNECT replies of a proxy are not part
  // of the server's reply.
  set(curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  return ok;
}

// The message comes from error_buffer when libcurl wrote there, else from the code's generic text.
NetResult ResultFromCurl(CURLcode code, const char* error_buffer,
                         int http_status) {
  NetResult result;
  result.http_status = http_status;
  result.platform_code = static_cast<int>(code);
  if (code == CURLE_OK) {
    result.platform_code = 0;
    return result;
  }
  result.message = (error_buffer != nullptr && error_buffer[0] != '\0')
                       ? error_buffer
                       : curl_easy_strerror(code);
  result.error = NetError::kTransfer;
  // The whole table is scanned and each code appears once, e.g. CURLE_COULDNT_CONNECT becomes
  // kConnect while CURLE_PARTIAL_FILE stays kTransfer.
  for (const auto& [curl_code, error] : kErrorTable) {
    if (curl_code == code) result.error = error;
  }
  return result;
}

bool CheckUrl(const std::string& url, NetResult* result) {
  if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) {
    *result = BadRequest("not an http or https address");
    return false;
  }
  // Bytes are read unsigned so those at 0x80 and above pass; space, control characters and DEL
  // fail.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) {
      *result = BadRequest("address holds whitespace or control characters");
      return false;
    }
  }
  return true;
}

bool CheckRequest(const HttpRequest& request, NetResult* result) {
  if (!CheckUrl(request.url, result)) return false;
  // The method must be a non-empty token: "GET" passes, "GE T" fails.
  if (request.method.empty()) {
    *result = BadRequest("empty method");
    return false;
  }
  for (char c : request.method) {
    if (!IsTokenChar(c)) {
      *result = BadRequest("method is not a token");
      return false;
    }
  }
  for (const std::string& line : request.headers) {
    // The name before the first colon must be a non-empty token, and the whole line must hold no
    // CR, LF or NUL, e.g. "X-A: 1" passes, ": 1" and "X A: 1" fail.
    size_t colon = line.find(':');
    bool name_ok = colon != std::string::npos && colon > 0;
    for (size_t i = 0; name_ok && i < colon; ++i) {
      name_ok = IsTokenChar(line[i]);
    }
    if (!name_ok || HasLineBreakOrNul(line)) {
      *result = BadRequest("malformed header line");
      return false;
    }
  }
  // An empty agent text passes.
  if (HasLineBreakOrNul(request.user_agent)) {
    *result = BadRequest("malformed agent text");
    return false;
  }
  return true;
}

}  // namespace corvane
