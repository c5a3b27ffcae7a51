// The settings every libcurl transfer of CurlNetwork shares, and the
// translation of libcurl's results into NetResult.
//
// Stateless functions; callable from any thread.
#ifndef PLATFORM_LINUX_CURL_NETWORK_CURL_TRANSFER_H_
#define PLATFORM_LINUX_CURL_NETWORK_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <string>

#include "platform/api/network.h"

namespace corvane {

// Time-outs standing in for the platform's defaults (the logic has none of
// its own):
//  - connecting (name lookup, TCP and TLS handshake) may take 60 s;
//  - a transfer that moves fewer than 1 byte per second for 60 s in a row
//    is abandoned (this covers a server that accepts and never answers);
//  - there is no limit on a transfer's total time, so a large download on
//    a slow but living connection completes.
inline constexpr long kConnectTimeoutSeconds = 60;
inline constexpr long kStallLimitBytesPerSecond = 1;
inline constexpr long kStallTimeSeconds = 60;
// Redirects are followed, at most this many per request, and only to
// http:// and https:// addresses.
inline constexpr long kMaxRedirects = 10;

// Bytes libcurl receives per read from the connection, and so the largest
// piece a sink is handed (libcurl's default is 16 KiB; larger pieces mean
// fewer calls per megabyte on fast links, as the curl program does).
inline constexpr long kReceiveBufferSize = 128 * 1024;

// Options of the whole network object.
struct TransferOptions {
  // A file of CA certificates to trust instead of the system's bundle
  // (e.g. the stand-in service's own CA); empty: the system's bundle.
  // Peer and host name are verified in every case.
  std::string ca_file;
};

// Runs curl_global_init once per process (thread-safe).
void EnsureCurlInitialized();

// Applies the shared settings to `easy`: the address, protocols, TLS
// verification, time-outs, redirects, proxy from the environment, no
// signals, and `error_buffer` (CURL_ERROR_SIZE bytes) for messages.
// Returns false when libcurl refuses one of them.
bool ConfigureTransfer(CURL* easy, const std::string& url,
                       const TransferOptions& options, char* error_buffer);

// The NetResult of a finished transfer.
NetResult ResultFromCurl(CURLcode code, const char* error_buffer,
                         int http_status);

// Checks an address: absolute http:// or https://, without whitespace or
// control characters. Fills *result (kBadRequest) when not.
bool CheckUrl(const std::string& url, NetResult* result);

// Checks the method token, header lines and agent text of a request (no
// CR, LF or NUL that would let a value start a header of its own).
bool CheckRequest(const HttpRequest& request, NetResult* result);

}  // namespace corvane

#endif  // PLATFORM_LINUX_CURL_NETWORK_CURL_TRANSFER_H_
