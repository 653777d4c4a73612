// tests/driver/placing_jobs_test.cpp
#include "driver/placing_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace tonewarp {

namespace {

// Where the item that stops the run says so first.
enum class StopSaid { byPrepare, byPlace, byFinishOnly };

// Shared by the workers, so each callback in runWith takes `mutex` before touching it. The sets
// answer whether an item was seen and iterate in ascending order; the vectors keep the order of
// the calls, which the order checks in the test rely on.
struct Record {
  std::mutex mutex;
  std::set<std::size_t> prepared, placed;
  std::vector<std::size_t> finished, listed, discarded;
  int placedTwice = 0;
  // Counts placements of items whose preparation answered goOn or stop instead of place.
  int placedUnasked = 0;
  int finishedUnplaced = 0;  // an item to be placed reached its finish unplaced
};

// Every third item has nothing to place; item `stopAt` stops the run.
bool toPlace(std::size_t item) { return item % 3 != 1; }

// Runs the items once with callbacks that only note each call in `r`. A `stopAt` equal to `count`
// matches no item, so that run goes to its end.
void runWith(Record& r, std::size_t count, unsigned jobs, std::size_t stopAt, StopSaid said) {
  runPlacing(
      count, jobs,
      [&](unsigned, std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.prepared.insert(item);
        // Tested before toPlace, so an item stopped here is not to be placed even if it otherwise
        // would be: item 20 (20 % 3 is 2) is such a one.
        if (item == stopAt && said == StopSaid::byPrepare) return ItemStep::stop;
        return toPlace(item) ? ItemStep::place : ItemStep::goOn;
      },
      [&](unsigned, std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.placed.insert(item).second) ++r.placedTwice;
        if (!toPlace(item) || (item == stopAt && said == StopSaid::byPrepare)) ++r.placedUnasked;
        return item == stopAt && said == StopSaid::byPlace ? ItemStep::stop : ItemStep::goOn;
      },
      [&](std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.finished.push_back(item);
        const bool placeable = toPlace(item) && !(item == stopAt && said == StopSaid::byPrepare);
        if (placeable && r.placed.count(item) == 0) ++r.finishedUnplaced;
        // The finish refuses the stopping item whoever spoke first; under byFinishOnly this is the
        // only sign of the stop.
        return item != stopAt;
      },
      [&](std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.listed.push_back(item);
      },
      [&](std::size_t item) {
        const std::lock_guard<std::mutex> lock(r.mutex);
        r.discarded.push_back(item);
      });
}

TEST(PlacingJobs, PlacesAsPreparedFinishesInOrderAndListsWhatIsOnDiskAfterAStop) {
  struct Case {
    const char* name;
    std::size_t count;
    unsigned jobs;
    std::size_t stopAt;  // count: never
    StopSaid said;
  } cases[] = {
      {"one job", 50, 1, 50, StopSaid::byFinishOnly},
      {"one job, a stop", 50, 1, 10, StopSaid::byPlace},
      {"four jobs", 300, 4, 300, StopSaid::byFinishOnly},
      {"fourteen jobs", 300, 14, 300, StopSaid::byFinishOnly},
      {"more jobs than items", 3, 8, 3, StopSaid::byFinishOnly},
      {"a stop said by prepare", 300, 4, 20, StopSaid::byPrepare},
      {"a stop said by the placement", 300, 8, 20, StopSaid::byPlace},
      {"a stop said only by the finish", 300, 14, 20, StopSaid::byFinishOnly},
      {"a stop at the first", 100, 4, 0, StopSaid::byPrepare},
      {"a stop at the last", 20, 4, 19, StopSaid::byPlace},
  };
  for (const Case& c : cases) {
    // Threads interleave differently from run to run, so one round could miss a bad order.
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(c.name);
      Record r;
      runWith(r, c.count, c.jobs, c.stopAt, c.said);
      // The last item to finish, the stopping one included: with 300 items a stop at 20 gives 20,
      // and no stop gives 299. A count of 0 would wrap here.
      const std::size_t last = std::min(c.stopAt, c.count - 1);
      std::vector<std::size_t> expected;
      for (std::size_t i = 0; i <= last; ++i) expected.push_back(i);
      ASSERT_EQ(r.finished, expected);
      EXPECT_EQ(r.placedTwice, 0);
      EXPECT_EQ(r.placedUnasked, 0);
      EXPECT_EQ(r.finishedUnplaced, 0);
      // After the stop: each started item is listed when placed, else
      // discarded; listed in order; none twice.
      std::vector<std::size_t> placedAfter;
      // The set yields ascending items, so comparing with `listed` checks its order as well as its
      // content.
      for (const std::size_t item : r.placed) {
        if (item > last) placedAfter.push_back(item);
      }
      EXPECT_EQ(r.listed, placedAfter);
      for (const std::size_t item : r.discarded) {
        EXPECT_GT(item, last);
        EXPECT_EQ(r.placed.count(item), 0u);
      }
      // Nothing prepared may be lost: it was finished, listed or discarded.
      EXPECT_EQ(r.prepared.size(), r.finished.size() + r.listed.size() + r.discarded.size());
      // No more items are started past the stop than fit beside it in the
      // window of items under way, twice the workers.
      EXPECT_LE(r.listed.size() + r.discarded.size(), 2 * c.jobs - 1);
      if (c.jobs == 1) {
        EXPECT_TRUE(r.listed.empty() && r.discarded.empty());
      }
    }
  }
}

}  // namespace

}  // namespace tonewarp
