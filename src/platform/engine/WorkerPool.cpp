/*
 * Runs one job at a time over threads that are started on first use. The caller publishes the job
 * under a mutex, raises the generation and wakes the workers; then caller and workers alike claim
 * indices from one atomic counter until it reaches the count. The caller leaves only when every
 * index has run and no worker is still active, so the job may live on its stack. A nested call, or
 * one made while the pool is busy, becomes a plain loop on the calling thread.
 */
#include "platform/engine/WorkerPool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

namespace {

// More lanes than this only make the bands thinner than a cache-friendly size on a phone frame.
constexpr int32_t kMaxLanes = 16;

class Pool {
 public:
  explicit Pool(int32_t workers) {
    threads_.reserve(static_cast<size_t>(workers));
    for (int32_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }

  int32_t lanes() const { return static_cast<int32_t>(threads_.size()) + 1; }

  void Run(int32_t count, const std::function<void(int32_t)>& job) {
    auto inline_ = [&] {
      for (int32_t i = 0; i < count; ++i) job(i);
    };
    // A nested Run must not reach try_lock: on a thread that already holds running_ that is
    // undefined behaviour.
    if (inJob_) return inline_();
    std::unique_lock run(running_, std::try_to_lock);
    if (!run.owns_lock()) return inline_();
    {
      std::lock_guard lock(m_);
      job_ = &job;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      done_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    const int32_t mine = Drain(job);
    std::unique_lock lock(m_);
    done_ += mine;
    // Waiting for active_ as well covers a worker that woke after the last index was taken and
    // still holds the job pointer.
    finished_.wait(lock, [&] { return done_ == count_ && active_ == 0; });
    job_ = nullptr;
  }

 private:
  // Takes indices until none are left; returns how many this thread ran.
  int32_t Drain(const std::function<void(int32_t)>& job) {
    int32_t ran = 0;
    inJob_ = true;
    for (;;) {
      const int32_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) break;
      job(i);
      ++ran;
    }
    inJob_ = false;
    return ran;
  }

  void Work() {
    uint64_t seen = 0;
    std::unique_lock lock(m_);
    for (;;) {
      // A worker that slept through a whole Run sees a new generation but a null job_, and goes on
      // waiting.
      wake_.wait(lock, [&] { return stop_ || (generation_ != seen && job_ != nullptr); });
      if (stop_) return;
      seen = generation_;
      const std::function<void(int32_t)>* job = job_;
      ++active_;
      lock.unlock();
      const int32_t ran = Drain(*job);
      lock.lock();
      done_ += ran;
      --active_;
      if (done_ == count_ && active_ == 0) finished_.notify_one();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex running_;  // one Run at a time uses the workers
  std::mutex m_;
  std::condition_variable wake_, finished_;
  const std::function<void(int32_t)>* job_ = nullptr;
  int32_t count_ = 0;
  std::atomic<int32_t> next_{0};
  int32_t done_ = 0;
  int32_t active_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
  static thread_local bool inJob_;
};

thread_local bool Pool::inJob_ = false;

Pool& ThePool() {
  // The caller is a lane too: 8 allowed CPUs give 7 threads, 1 gives none, 64 give 15.
  static Pool pool(std::clamp(WorkerPool::AllowedCpus(), 1, kMaxLanes) - 1);
  return pool;
}

}  // namespace

int32_t WorkerPool::AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned hc = std::thread::hardware_concurrency();
  return hc == 0 ? 1 : static_cast<int32_t>(hc);
}

int32_t WorkerPool::Lanes() { return ThePool().lanes(); }

void WorkerPool::Run(int32_t count, const std::function<void(int32_t)>& job) {
  if (count <= 0) return;
  if (count == 1) {
    job(0);
    return;
  }
  ThePool().Run(count, job);
}

}  // namespace engine
