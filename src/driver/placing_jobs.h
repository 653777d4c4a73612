// src/driver/placing_jobs.h
// runPlacing: the work of a batch on several threads, each file placed as
// soon as it is converted and only its console lines taken in input order.
// Each item is prepared (converted) and, when that says so, placed on any of
// `jobs` threads, as many at once as there are threads; it is then finished
// (its lines written, the decision to go on taken) in item order, one at a
// time. The first item whose finish says to stop ends the run: no item after
// it is started from then on, and of the items after it that were started
// already, those that were placed are listed (in item order, after the
// stopping item's own lines, so that the console tells what is on disk) and
// the others discarded, never placed. An item that is to stop the run says
// so as soon as its prepare or its placement knows, so that later items are
// neither started nor placed from then on. A finished item wakes only the
// thread that holds the next one. With one job everything runs on the
// calling thread, each item prepared, placed and finished before the next.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace tonewarp {

// The most threads a run uses (--jobs).
constexpr unsigned maxJobs = 64;

// What a prepare or a placement leaves of an item for the run.
enum class ItemStep {
  place,  // prepared: to be placed (from prepare only)
  goOn,   // the run goes on after it (nothing to place, or placed)
  stop,   // the run ends at it: its finish returns false
};

// No item: a Turn's before it waits, the stop's before one is known.
inline constexpr std::size_t noItem = std::numeric_limits<std::size_t>::max();

// `prepare(worker, item)` and `place(worker, item)` with worker 0..jobs-1
// (each worker's own state can be kept by that index) return an ItemStep;
// place is called only for an item whose prepare returned `place`.
// `finish(item)` returns false to stop the run (it must for an item whose
// prepare or place said `stop`). After the stop, `listPlaced(item)` for each
// later item that was placed and `discard(item)` for each other that was
// prepared.
template <typename Prepare, typename Place, typename Finish, typename ListPlaced, typename Discard>
void runPlacing(std::size_t count, unsigned jobs, Prepare prepare, Place place, Finish finish,
                ListPlaced listPlaced, Discard discard) {
  if (jobs <= 1 || count <= 1) {
    for (std::size_t item = 0; item < count; ++item) {
      if (prepare(0u, item) == ItemStep::place) place(0u, item);
      if (!finish(item)) return;
    }
    return;
  }
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
  std::mutex mutex;
  // One condition per worker: a finished item wakes the worker that holds
  // the next one, and no other.
  struct Turn {
    std::condition_variable come;
    std::size_t item = noItem;  // the item the worker waits to finish
  };
  std::vector<Turn> turns(threads);
  std::size_t nextToStart = 0;
  std::size_t nextToFinish = 0;
  // The earliest item known to stop the run: no item after it is started or placed.
  std::size_t stopsAt = noItem;
  bool stopped = false;  // an item's finish has stopped the run

  auto work = [&](unsigned worker) {
    Turn& turn = turns[worker];
    for (;;) {
      std::size_t item;
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (stopped || nextToStart >= count || nextToStart > stopsAt) return;
        item = nextToStart++;
      }
      ItemStep step = prepare(worker, item);
      bool placed = false;
      if (step == ItemStep::place) {
        bool mayPlace;
        {
          const std::lock_guard<std::mutex> lock(mutex);
          mayPlace = !stopped && (stopsAt == noItem || item <= stopsAt);
        }
        if (mayPlace) {
          step = place(worker, item);
          placed = true;
        }
      }
      std::unique_lock<std::mutex> lock(mutex);
      if (step == ItemStep::stop) stopsAt = std::min(stopsAt, item);
      turn.item = item;
      turn.come.wait(lock, [&] { return nextToFinish == item; });
      turn.item = noItem;
      const bool afterStop = stopped;
      lock.unlock();
      // Held back by a stop that did not come after all: placed in its turn.
      if (!afterStop && step == ItemStep::place) {
        step = place(worker, item);
        placed = true;
      }
      if (afterStop) {
        if (placed) {
          listPlaced(item);
        } else {
          discard(item);
        }
        lock.lock();
      } else {
        // The turn is this item's alone: the finish runs without the lock,
        // so that later items go on being prepared and placed meanwhile.
        const bool goOn = finish(item);
        lock.lock();
        if (!goOn) {
          stopped = true;
          stopsAt = std::min(stopsAt, item);
        }
      }
      ++nextToFinish;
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
