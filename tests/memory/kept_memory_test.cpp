// tests/memory/kept_memory_test.cpp
// What the shared-channel judge and the reset planner keep does not grow
// with the song: the heap bytes taken while they read a song of few tracks
// (or resets) and one of many are counted, by this program's own operator
// new, and must be the same. No time is measured. The judgement of a whole
// conversion from a file to a file, whose second read goes through the
// input stream, is counted the same way. This program is one of its own, so
// that the counting new serves no other test.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "io/byte_streams.h"
#include "rewriter/converter_state.h"
#include "rewriter/event_loop.h"
#include "rewriter/reset_plan.h"
#include "rewriter/shared_channels.h"
#include "support/bytes.h"

namespace {

std::atomic<std::size_t> allocatedBytes{0};

}  // namespace

// Every replaceable form but the aligned ones, which nothing here uses, so
// that what one form hands out another frees (the sanitizers check that).
void* operator new(std::size_t size) {
  allocatedBytes += size;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocatedBytes += size;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tonewarp {

namespace {

// The heap bytes `work` takes, in all.
template <typename Work>
std::size_t bytesTaken(Work work) {
  const std::size_t before = allocatedBytes;
  work();
  return allocatedBytes - before;
}

const Bytes endOfTrack = hex("00 FF 2F 00");

// `count` tracks that all play channel 1 and change its program at bar 20.
Bytes sharedSong(int count) {
  Bytes song = headerChunk(1, count, 96);
  const Bytes track =
      trackChunk(hex("00 90 3C 40  60 80 3C 00  B9 00 C0 07  00 90 3C 40  60 80 3C 00") + endOfTrack);
  for (int t = 0; t < count; ++t) song.insert(song.end(), track.begin(), track.end());
  return song;
}

// One track of `count` XG System On, then a note, after a tempo track.
Bytes resetSong(int count) {
  Bytes resets;
  const Bytes xgOn = hex("00 F0 08 43 10 4C 00 00 7E 00 F7");
  for (int i = 0; i < count; ++i) resets.insert(resets.end(), xgOn.begin(), xgOn.end());
  return headerChunk(1, 2, 96) + trackChunk(hex("00 FF 51 03 07 A1 20") + endOfTrack) +
         trackChunk(resets + hex("00 90 3C 40") + endOfTrack);
}

TEST(KeptMemory, TheSharedChannelJudgeKeepsNothingPerTrack) {
  auto judged = [](const Bytes& song, ChannelRisk& risk) {
    InputStream input;
    input.openMemory(song.data(), song.size());
    return bytesTaken([&] { risk = judgeSharedChannels(input); });
  };
  const Bytes few = sharedSong(10), many = sharedSong(9000);
  ChannelRisk fewRisk, manyRisk;
  EXPECT_EQ(judged(few, fewRisk), judged(many, manyRisk));
  EXPECT_TRUE(fewRisk.found);
  EXPECT_TRUE(manyRisk.found);
}

TEST(KeptMemory, TheResetPlanKeepsAtMostItsCapacity) {
  auto planned = [](const Bytes& song, ResetPlan& plan) {
    InputStream input;
    input.openMemory(song.data(), song.size());
    input.seek(14);  // the first track header
    return bytesTaken([&] {
      plan = planResets(input, 96, true, 50, false);
      const ResetShifter shifter(plan);
    });
  };
  const Bytes some = resetSong(2 * ResetPlan::capacity), many = resetSong(40 * ResetPlan::capacity);
  ResetPlan somePlan, manyPlan;
  EXPECT_EQ(planned(some, somePlan), planned(many, manyPlan));
  EXPECT_EQ(somePlan.shifts.size(), static_cast<std::size_t>(ResetPlan::capacity));
  EXPECT_EQ(manyPlan.shifts.size(), static_cast<std::size_t>(ResetPlan::capacity));
}

// A conversion from a file to a file: the judgement of its shared channels
// reads the file again through the stream, and nothing of it grows.
TEST(KeptMemory, AConversionThatJudgesItsSharedChannels) {
  TempDir dir;
  const std::map<std::string, std::string, std::less<>> texts = {{"empty.cfg", ""}};
  auto converted = [&](const Bytes& song, ResultCode& code) {
    writeFile(dir.file("song.mid"), song);
    ConvertRequest request;
    request.inputName = dir.file("song.mid");
    request.tempOutputName = dir.file("out.mid");
    request.settings.oneFile = "empty.cfg";
    request.settings.texts = &texts;
    auto state = std::make_unique<ConverterState>();
    return bytesTaken([&] { code = convertFile(*state, request).code; });
  };
  ResultCode fewCode = ResultCode::converted, manyCode = ResultCode::converted;
  // Both songs are larger than the streams' buffers, which a small file gets smaller.
  EXPECT_EQ(converted(sharedSong(3000), fewCode), converted(sharedSong(9000), manyCode));
  EXPECT_EQ(fewCode, ResultCode::convertedSharedChannel);
  EXPECT_EQ(manyCode, ResultCode::convertedSharedChannel);
}

}  // namespace

}  // namespace tonewarp
