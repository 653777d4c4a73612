// tests/driver/ordered_jobs_test.cpp
#include "driver/ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace tonewarp {

namespace {

// What the callbacks saw, guarded by one mutex since they may run on different threads. The
// vectors keep order and repeats, which matter for finished items; the sets hold what has no fixed
// order.
struct Record {
  std::mutex mutex;
  std::vector<std::size_t> finished, discarded;
  std::set<std::size_t> prepared;
  std::set<unsigned> workers;
};

// The finishing callback returns false to stop. Items run from 0 to count - 1, so stopAt equal to
// count matches none of them.
void runWith(Record& r, std::size_t count, unsigned jobs, std::size_t stopAt) {
  runOrdered(
      count, jobs,
      [&r](unsigned worker, std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.prepared.insert(item);
        r.workers.insert(worker);
      },
      [&r, stopAt](std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.finished.push_back(item);
        return item != stopAt;
      },
      [&r](std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.discarded.push_back(item);
      });
}

TEST(OrderedJobs, FinishesInItemOrderAndStopsLikeASerialRun) {
  struct Case {
    const char* name;
    std::size_t count;
    unsigned jobs;
    std::size_t stopAt;  // count: never
  } cases[] = {
      {"one job", 50, 1, 50},
      {"four jobs", 200, 4, 200},
      {"more jobs than items", 3, 8, 3},
      {"stop with one job", 50, 1, 10},
      {"stop with four jobs", 200, 4, 10},
      {"stop at the last", 20, 4, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    runWith(r, c.count, c.jobs, c.stopAt);
    // The stopping item is itself finished: stopAt 10 gives items 0 to 10. With 50 items and
    // stopAt 50, last is 49.
    const std::size_t last = std::min(c.stopAt, c.count - 1);
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i <= last; ++i) expected.push_back(i);
    EXPECT_EQ(r.finished, expected);
    // Every item prepared after the stop is discarded, and nothing else.
    for (const std::size_t item : r.discarded) EXPECT_GT(item, last);
    // Each prepared item must end up either finished or discarded, so none is lost.
    EXPECT_EQ(r.prepared.size(), r.finished.size() + r.discarded.size());
    // No more items are prepared past the stop than there are other workers.
    EXPECT_LE(r.discarded.size(), c.jobs > 0 ? c.jobs - 1 : 0);
    // Worker numbers start at 0 and stay below the job count.
    for (const unsigned w : r.workers) EXPECT_LT(w, std::max(1u, c.jobs));
  }
}

}  // namespace

}  // namespace tonewarp
