/*
 * Simulates a process table for tests: processes added by the test keep running until a signal
 * ends them, and each signal, wait and launch is written to logs that tests read back. Every
 * public member holds mutex_. A process is matched by both id and start time through FindLocked,
 * and ending goes through EndLocked, which releases the lock while the on_end action runs so the
 * action can call back in.
 */
#include "platform/memory/processes/fake_processes.h"

namespace corvane {

int64_t FakeProcesses::Add(std::string executable_name, Options options) {
  MutexLock lock(mutex_);
  // Ids count up from next_pid_ and are never reused; start_time is ten times the id, so pid 1000
  // starts at 10000.
  int64_t pid = next_pid_++;
  Process& process = processes_[pid];
  process.info.pid = pid;
  process.info.start_time = static_cast<uint64_t>(pid) * 10;
  process.info.executable_name = std::move(executable_name);
  process.options = std::move(options);
  return pid;
}

bool FakeProcesses::IsRunning(int64_t pid) {
  MutexLock lock(mutex_);
  auto it = processes_.find(pid);
  return it != processes_.end() && it->second.running;
}

void FakeProcesses::FailList(bool fail) {
  MutexLock lock(mutex_);
  fail_list_ = fail;
}

void FakeProcesses::FailLaunch(bool fail) {
  MutexLock lock(mutex_);
  fail_launch_ = fail;
}

std::vector<std::string> FakeProcesses::Log() {
  MutexLock lock(mutex_);
  return log_;
}

std::vector<std::string> FakeProcesses::Launched() {
  MutexLock lock(mutex_);
  return launched_;
}

bool FakeProcesses::List(std::vector<ProcessInfo>* out) {
  MutexLock lock(mutex_);
  out->clear();
  // out is cleared first, so a failed list leaves it empty.
  if (fail_list_) return false;
  for (const auto& [pid, process] : processes_) {
    if (process.running) out->push_back(process.info);
  }
  return true;
}

FakeProcesses::Process* FakeProcesses::FindLocked(const ProcessInfo& info) {
  auto it = processes_.find(info.pid);
  // A ProcessInfo with a matching id but a different start time names another process and is not
  // found.
  if (it == processes_.end() || !it->second.running ||
      it->second.info.start_time != info.start_time) {
    return nullptr;
  }
  return &it->second;
}

void FakeProcesses::EndLocked(Process& process) {
  process.running = false;
  // on_end is moved out and cleared before the unlock, so it runs at most once even if the same
  // process is ended again from inside it.
  std::function<void()> on_end = std::move(process.options.on_end);
  process.options.on_end = nullptr;
  if (on_end) {
    // The lock is released so on_end can call other members; the process reference stays valid
    // because nothing erases from processes_.
    mutex_.Unlock();
    on_end();
    mutex_.Lock();
  }
}

bool FakeProcesses::Terminate(const ProcessInfo& info) {
  MutexLock lock(mutex_);
  // The attempt is logged before the lookup, so signals sent to unknown or ended processes still
  // appear in Log.
  log_.push_back("TERM " + std::to_string(info.pid));
  Process* process = FindLocked(info);
  if (process == nullptr || process->options.refuses_signals) return false;
  // A process that ignores SIGTERM still reports success but keeps running until it is killed.
  if (!process->options.ignores_terminate) EndLocked(*process);
  return true;
}

bool FakeProcesses::Kill(const ProcessInfo& info) {
  MutexLock lock(mutex_);
  log_.push_back("KILL " + std::to_string(info.pid));
  Process* process = FindLocked(info);
  if (process == nullptr || process->options.refuses_signals) return false;
  EndLocked(*process);
  return true;
}

std::vector<ProcessInfo> FakeProcesses::WaitForExit(
    const std::vector<ProcessInfo>& processes, int64_t timeout_ms) {
  MutexLock lock(mutex_);
  std::string entry = "WAIT ";
  std::vector<ProcessInfo> running;
  for (size_t i = 0; i < processes.size(); ++i) {
    if (i > 0) entry += ',';
    entry += std::to_string(processes[i].pid);
    // Nothing waits here: the result is the subset of the given processes that are still running,
    // and the log entry reads, for example, "WAIT 1000,1001 500".
    if (FindLocked(processes[i]) != nullptr) running.push_back(processes[i]);
  }
  log_.push_back(entry + " " + std::to_string(timeout_ms));
  return running;
}

bool FakeProcesses::Launch(const std::string& path) {
  MutexLock lock(mutex_);
  // A refused launch is not added to launched_.
  if (fail_launch_) return false;
  launched_.push_back(path);
  return true;
}

}  // namespace corvane
