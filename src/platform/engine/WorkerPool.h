#pragma once
// A process-wide pool of worker threads for data-parallel passes (image kernels split a frame
// into row bands). The pool is sized by the CPUs the process may run on (its affinity mask), not
// by the machine's core count, and its threads are started once, on first use, and kept.
#include <cstdint>
#include <functional>

namespace engine {

class WorkerPool {
 public:
  // The CPUs in the process's affinity mask (at least 1).
  static int32_t AllowedCpus();

  // Lanes a Run spreads over: the calling thread and the pool's workers.
  static int32_t Lanes();

  // Calls job(i) for every i in [0, count), spread over the lanes; returns when every call has
  // returned. The calling thread takes part. A Run from inside a job, or while another thread's
  // Run is in progress, runs its calls on the calling thread (never waits on the pool).
  static void Run(int32_t count, const std::function<void(int32_t)>& job);
};

}  // namespace engine
