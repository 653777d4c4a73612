// src/driver/placing_jobs.h
// runPlacing: the work of a batch on several threads, each file placed as
// soon as it is converted and only its console lines taken in input order.
// Each item is prepared (converted) and, when that says so, placed on any of
// `jobs` threads, as many at once as there are threads; it is then finished
// (its lines written, the decision to go on taken) in item order, one at a
// time. No thread waits for its item's turn: the thread that completes the
// earliest unfinished item finishes it and every later one already done,
// while the others go on with new items, up to twice as many items under
// way (started and not yet finished) as threads; so a run hands nothing
// from thread to thread per item, and a thread waits only when an item
// lags that far behind. The first item whose finish says to stop ends the
// run: no item after it is started from then on, and of the items after it
// that were started already, those that were placed are listed (in item
// order, after the stopping item's own lines, so that the console tells
// what is on disk) and the others discarded, never placed. An item that is
// to stop the run says so as soon as its prepare or its placement knows,
// so that later items are neither started nor placed from then on. With
// one job everything runs on the calling thread, each item prepared,
// placed and finished before the next.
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

// No item: the stop's before one is known.
inline constexpr std::size_t noItem = std::numeric_limits<std::size_t>::max();

// `prepare(worker, item)` and `place(worker, item)` with worker 0..jobs-1
// (each worker's own state can be kept by that index) return an ItemStep;
// place is called only for an item whose prepare returned `place` (on the
// thread that prepared it, or, held back by a stop that did not come after
// all, in its turn). `finish(item)` returns false to stop the run (it must
// for an item whose prepare or place said `stop`). After the stop,
// `listPlaced(item)` for each later item that was placed and
// `discard(item)` for each other that was prepared. finish, listPlaced,
// discard and a placement in its turn run one at a time, in item order, on
// any of the threads.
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
  // Items under way, each in the slot of its number modulo the window.
  const std::size_t window = std::size_t{2} * threads;
  struct Done {
    bool done = false;    // prepared (and placed, when it was to be and might)
    bool placed = false;  // place() has run for it
    ItemStep step = ItemStep::goOn;
  };
  std::vector<Done> slots(window);
  std::mutex mutex;
  std::condition_variable room;  // the window has room again, or the run ends
  unsigned waiting = 0;          // threads waiting for room
  std::size_t nextToStart = 0;
  std::size_t nextToFinish = 0;
  bool finishing = false;  // a thread is finishing items
  // The earliest item known to stop the run: no item after it is started or placed.
  std::size_t stopsAt = noItem;
  bool stopped = false;  // an item's finish has stopped the run

  // With the lock held by `lock`: every item done from nextToFinish on,
  // in order, each without the lock.
  auto finishDone = [&](unsigned worker, std::unique_lock<std::mutex>& lock) {
    finishing = true;
    while (nextToFinish < count && slots[nextToFinish % window].done) {
      const std::size_t item = nextToFinish;
      Done& slot = slots[item % window];
      const bool afterStop = stopped;
      ItemStep step = slot.step;
      bool placed = slot.placed;
      slot = Done{};
      lock.unlock();
      if (!afterStop && step == ItemStep::place) {
        step = place(worker, item);
        placed = true;
      }
      bool goOn = true;
      if (!afterStop) {
        goOn = finish(item);
      } else if (placed) {
        listPlaced(item);
      } else {
        discard(item);
      }
      lock.lock();
      if (!goOn) {
        stopped = true;
        stopsAt = std::min(stopsAt, item);
      }
      ++nextToFinish;
      if (waiting > 0) {
        if (stopped) {
          room.notify_all();
        } else {
          room.notify_one();
        }
      }
    }
    finishing = false;
  };

  auto work = [&](unsigned worker) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      auto ended = [&] { return stopped || nextToStart >= count || nextToStart > stopsAt; };
      while (!ended() && nextToStart >= nextToFinish + window) {
        ++waiting;
        room.wait(lock);
        --waiting;
      }
      if (ended()) {
        if (waiting > 0) room.notify_all();
        return;
      }
      const std::size_t item = nextToStart++;
      lock.unlock();
      ItemStep step = prepare(worker, item);
      bool placed = false;
      if (step == ItemStep::place) {
        lock.lock();
        const bool mayPlace = !stopped && (stopsAt == noItem || item <= stopsAt);
        lock.unlock();
        if (mayPlace) {
          step = place(worker, item);
          placed = true;
        }
      }
      lock.lock();
      if (step == ItemStep::stop) stopsAt = std::min(stopsAt, item);
      slots[item % window] = {true, placed, step};
      if (!finishing && item == nextToFinish) finishDone(worker, lock);
    }
  };

  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  for (unsigned w = 1; w < threads; ++w) workers.emplace_back(work, w);
  work(0);
  for (std::thread& t : workers) t.join();
}

}  // namespace tonewarp
