// TabThreads: the tab hosts of each thread that has sited add-on objects
// of the library. Objects that a host creates through a class object
// without a site (document event handlers, the web view container, the
// toolbar button) take their tab's services from the host of the thread
// that creates them: the one most recently entered there.
//
// A host entered here must stay valid until it leaves (an add-on object
// enters at a successful SetSite and leaves when its site is withdrawn
// or at its final release; the host outlives its sited objects).
//
// Owned by the library (process-wide). Any thread; each call concerns the
// calling thread.
#ifndef ADDONS_COMMON_TAB_THREADS_H_
#define ADDONS_COMMON_TAB_THREADS_H_

#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/api/addon_host.h"

namespace corvane {

class TabThreads {
 public:
  // An add-on object on this thread was sited on host.
  void Enter(IAddonHost* host) {
    MutexLock lock(mutex_);
    threads_[std::this_thread::get_id()].push_back(host);
  }
  // The matching Leave (the latest entry of host on this thread goes).
  void Leave(IAddonHost* host) {
    MutexLock lock(mutex_);
    auto it = threads_.find(std::this_thread::get_id());
    if (it == threads_.end()) return;
    std::vector<IAddonHost*>& hosts = it->second;
    auto found = std::find(hosts.rbegin(), hosts.rend(), host);
    if (found != hosts.rend()) hosts.erase(std::next(found).base());
    if (hosts.empty()) threads_.erase(it);
  }
  // The host of this thread's latest sited object; null when none.
  IAddonHost* Current() const {
    MutexLock lock(mutex_);
    auto it = threads_.find(std::this_thread::get_id());
    return it == threads_.end() ? nullptr : it->second.back();
  }

 private:
  mutable Mutex mutex_;
  std::map<std::thread::id, std::vector<IAddonHost*>> threads_
      GUARDED_BY(mutex_);
};

}  // namespace corvane

#endif  // ADDONS_COMMON_TAB_THREADS_H_
