// src/driver/ordered_jobs.h
// runOrdered: the work of a batch on several threads with the outcome of a
// serial run. Each item is prepared (converted, say) on any of `jobs`
// threads, as many at once as there are threads, and then finished (placed,
// its console lines written) in item order, one at a time: an item is
// finished only once every earlier one has been. When a finish says to stop,
// no further item is started, and the items already prepared after it are
// discarded instead of finished, so that what happened is exactly what a
// serial run would have done up to that item. With one job everything runs
// on the calling thread, one item after the other.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace tonewarp {

// The most threads a run uses (--jobs).
constexpr unsigned maxJobs = 64;

// `prepare(worker, item)` with worker 0..jobs-1 (each worker's own state can
// be kept by that index); `finish(item)` returns false to stop the run;
// `discard(item)` for an item prepared but not finished.
template <typename Prepare, typename Finish, typename Discard>
void runOrdered(std::size_t count, unsigned jobs, Prepare prepare, Finish finish, Discard discard) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t item = 0; item < count; ++item) {
      prepare(0u, item);
      if (!finish(item)) return;
    }
    return;
  }
  std::mutex mutex;
  std::condition_variable turnChanged;
  std::size_t nextToStart = 0;
  std::size_t nextToFinish = 0;
  bool stopped = false;

  auto work = [&](unsigned worker) {
    for (;;) {
      std::size_t item;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopped || nextToStart >= count) return;
        item = nextToStart++;
      }
      prepare(worker, item);
      std::unique_lock<std::mutex> lock(mutex);
      turnChanged.wait(lock, [&] { return nextToFinish == item; });
      if (stopped) {
        lock.unlock();
        discard(item);
        lock.lock();
      } else {
        // The turn is this item's alone: the finish runs without the lock,
        // so that later items go on being prepared meanwhile.
        lock.unlock();
        const bool goOn = finish(item);
        lock.lock();
        if (!goOn) stopped = true;
      }
      ++nextToFinish;
      turnChanged.notify_all();
    }
  };

  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) workers.emplace_back(work, w);
  work(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace tonewarp
