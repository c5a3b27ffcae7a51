// MisbehavingPeer: a stand-in HTTP peer for the updater's tests that
// answers some paths badly on purpose: a body cut short (with and without
// a length), a head and then silence, a body that trickles, a body that
// never ends. Other paths get a normal reply.
//
// Listens on 127.0.0.1 on a port the kernel picks; one thread per
// connection. The destructor stops everything by itself (it shuts the
// sockets down and joins the threads), without waiting on time.
// Configure paths before the first request; then any thread.
#ifndef UPDATER_MISBEHAVING_PEER_H_
#define UPDATER_MISBEHAVING_PEER_H_

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <thread>

#include "base/mutex.h"

namespace corvane {

enum class PeerBehaviour {
  kNormal,       // 200 with the whole body and its length
  kCut,          // announces the length, sends half the body, closes
  kCutNoLength,  // no length, sends half the body, closes
  kStall,        // sends the head (with a length), then nothing
  kTrickle,      // sends the head, then one byte every 20 ms, forever
  kEndless,      // sends the head without a length, then bytes forever
};

class MisbehavingPeer {
 public:
  MisbehavingPeer();
  ~MisbehavingPeer();
  MisbehavingPeer(const MisbehavingPeer&) = delete;
  MisbehavingPeer& operator=(const MisbehavingPeer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  void Serve(const std::string& path, PeerBehaviour behaviour,
             std::string body);
  // Requests received for path so far.
  int Count(const std::string& path);
  // The query of the last request for path.
  std::string LastQuery(const std::string& path);

 private:
  struct Reply {
    PeerBehaviour behaviour = PeerBehaviour::kNormal;
    std::string body;
  };
  void AcceptLoop();
  void ServeConnection(int fd);
  bool SendAll(int fd, const std::string& bytes);

  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  Mutex mutex_;
  std::map<std::string, Reply> replies_ GUARDED_BY(mutex_);
  std::map<std::string, int> counts_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> queries_ GUARDED_BY(mutex_);
  std::list<int> fds_ GUARDED_BY(mutex_);
  std::list<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // UPDATER_MISBEHAVING_PEER_H_
