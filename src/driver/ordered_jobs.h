// src/driver/ordered_jobs.h
// runOrdered: the work of a batch on several threads with the outcome of a
// serial run. Each item is prepared (converted, say) on any of `jobs`
// threads, as many at once as there are threads, and then finished (placed,
// its console lines written) in item order, one at a time: an item is
// finished only once every earlier one has been. When a finish says to stop,
// no further item is started, and the items already prepared after it are
// discarded instead of finished, so that what happened is exactly what a
// serial run would have done up to that item. A finished item wakes only
// the thread that holds the next one. With one job everything runs on the
// calling thread, one item after the other.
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
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
  std::mutex mutex;
  // One condition per worker: a finished item wakes the worker that holds
  // the next one, and no other (a condition shared by all woke every
  // waiting worker for every item, to find one whose turn it was).
  struct Turn {
    std::condition_variable come;
    std::size_t item = ~std::size_t{0};  // the item the worker waits to finish; none
  };
  std::vector<Turn> turns(threads);
  std::size_t nextToStart = 0;
  std::size_t nextToFinish = 0;
  bool stopped = false;

  auto work = [&](unsigned worker) {
    Turn& turn = turns[worker];
    for (;;) {
      std::size_t item;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopped || nextToStart >= count) return;
        item = nextToStart++;
      }
      prepare(worker, item);
      std::unique_lock<std::mutex> lock(mutex);
      turn.item = item;
      turn.come.wait(lock, [&] { return nextToFinish == item; });
      turn.item = ~std::size_t{0};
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
      // The holder of the next item, if it waits already (else it finds its
      // turn come when it looks), woken once the lock is free for it.
      Turn* next = nullptr;
      for (Turn& t : turns) {
        if (t.item == nextToFinish) next = &t;
      }
      lock.unlock();
      if (next != nullptr) next->come.notify_one();
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) workers.emplace_back(work, w);
  work(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace tonewarp
