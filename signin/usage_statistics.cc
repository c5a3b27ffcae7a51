/*
 * Builds and sends usage reports. StatisticsRequestPath assembles the query. UsageStatistics
 * starts one thread per report, keeps it in workers_ until it has ended, and joins it later. Each
 * worker builds the path with the client hash, sends one GET, then sets its done flag.
 * ReapFinished and Drain use that flag to choose which threads to join.
 */
#include "signin/usage_statistics.h"

#include <exception>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/crypto/client_crypto.h"
#include "core/identity/addon_identity.h"
#include "core/net/service_requests.h"
#include "core/text/text_convert.h"

namespace corvane {
namespace {

bool IsLetterOrDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z');
}

// Letters and digits as they are; every other character as the
// percent-encoded bytes of its UTF-8 form.
std::u16string QueryValue(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (IsLetterOrDigit(c)) {
      out += c;
      continue;
    }
    // One character (a surrogate pair counts as one) to its UTF-8 bytes.
    size_t length = 1;
    // A high surrogate followed by a low one is encoded as one character. A lone surrogate fails
    // EncodeUtf8 and becomes "?", which is sent as %3F.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      length = 2;
    }
    std::string bytes;
    if (!EncodeUtf8(text.substr(i, length), &bytes)) bytes = "?";
    for (unsigned char byte : bytes) {
      out += u'%';
      // Each byte becomes two hex digits: '&' (0x26) gives "%26" and '=' gives "%3D".
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
    // Steps past the low surrogate that was already encoded with its pair.
    i += length - 1;
  }
  return out;
}

}  // namespace

std::u16string StatisticsRequestPath(std::u16string_view channel_code,
                                     int32_t event_type,
                                     std::u16string_view client_hash) {
  std::u16string path = kStatisticsPath;
  path += u"?reqType=B&channelCode=";
  path += QueryValue(channel_code);
  path += u"&eventType=";
  // Only 1 to 3 are written, as a single digit: event 2 gives u'0' + 2, that is "2". An event of 0
  // or 4 leaves the value empty.
  if (event_type >= 1 && event_type <= 3) {
    path += static_cast<char16_t>(u'0' + event_type);
  }
  path += u"&id=";
  path += QueryValue(client_hash);
  return path;
}

UsageStatistics::UsageStatistics(const ServiceContext& service,
                                 SettingsStore& user_store, UuidSource& uuids,
                                 const SigninSettings& settings)
    : service_(service),
      user_store_(user_store),
      uuids_(uuids),
      settings_(settings) {}

// Joining every worker here keeps any of them from using this object after it is destroyed.
UsageStatistics::~UsageStatistics() { Drain(); }

void UsageStatistics::Report(std::u16string_view channel_code,
                             UsageEvent event) {
  if (!enabled()) return;
  // ReapFinished takes workers_mutex_ itself, so it must run before the lock below is taken.
  ReapFinished();
  auto worker = std::make_unique<Worker>();
  Worker* raw = worker.get();
  MutexLock lock(workers_mutex_);
  try {
    // The worker cannot finish before it is in the list: it marks itself
    // done only through `raw`, which the list then owns.
    raw->thread = std::thread(
        [this, raw, code = std::u16string(channel_code), event]() mutable {
          Run(std::move(code), event);
          raw->done.store(true);
        });
  } catch (const std::system_error&) {
    return;  // no thread: the report is lost
  }
  workers_.push_back(std::move(worker));
  // Counted only once the thread exists, so a start that throws is not included.
  started_.fetch_add(1);
}

void UsageStatistics::Run(std::u16string channel_code, UsageEvent event) {
  try {
    const std::u16string path = StatisticsRequestPath(
        channel_code, static_cast<int32_t>(event), ClientHash());
    SendServiceGet(service_.network, service_.service_host, path);
  } catch (const std::exception&) {
    // A report that cannot be made is lost; the worker still ends.
  }
}

std::u16string UsageStatistics::ClientHash() {
  // If the lambda throws, std::call_once leaves the flag unset and the next caller tries again.
  // The exception reaches Run, which drops only that report.
  std::call_once(hash_once_, [this] {
    const ClientIdentity identity =
        ReadAddOnIdentity(user_store_, uuids_, kSignInIdentityKey);
    client_hash_ = ClientIdDigest(identity.client_id);
  });
  return client_hash_;
}

void UsageStatistics::ReapFinished() {
  std::vector<std::unique_ptr<Worker>> finished;
  {
    MutexLock lock(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->done.load()) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Joined outside the lock so a Report on another thread is not held up. Setting done is each
  // worker's last step, so these joins return promptly.
  for (auto& worker : finished) worker->thread.join();
}

void UsageStatistics::Drain() {
  std::list<std::unique_ptr<Worker>> all;
  {
    MutexLock lock(workers_mutex_);
    // Only workers listed at the swap are waited for; reports started after it are not.
    all.swap(workers_);
  }
  for (auto& worker : all) {
    if (worker->thread.joinable()) worker->thread.join();
  }
}

}  // namespace corvane
