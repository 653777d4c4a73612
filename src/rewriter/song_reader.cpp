// src/rewriter/song_reader.cpp
//
// Every step mirrors one of the converter's readers (riff_envelope.cpp,
// framing.cpp, event_loop.cpp, exclusive.cpp), so that what is looked at here
// is what a conversion of the same file goes through.
#include "rewriter/song_reader.h"

#include <algorithm>
#include <cstring>

namespace tonewarp {

namespace {

constexpr std::size_t macBinaryHeaderSize = 128;
constexpr std::size_t riffHeaderSize = 12;    // "RIFF", the size, the form type
constexpr std::size_t chunkHeaderSize = 8;    // an ID and a size
constexpr std::size_t headerFieldsSize = 10;  // the header chunk's length, format, tracks, division
constexpr std::uint8_t metaEndOfTrack = 0x2F;

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// The data chunk of an RMID file: its contents as far as the file holds
// them, found by walking the chunks after the form type (each padded to an
// even size). Empty, with `found` false, for anything else.
std::span<const std::uint8_t> rmidData(std::span<const std::uint8_t> file, bool& found) {
  found = false;
  if (file.size() < riffHeaderSize || std::memcmp(file.data(), "RIFF", 4) != 0 ||
      std::memcmp(file.data() + 8, "RMID", 4) != 0) {
    return {};
  }
  std::uint64_t at = riffHeaderSize;
  while (at + chunkHeaderSize <= file.size()) {
    const std::uint8_t* chunk = file.data() + at;
    const std::uint32_t size = littleEndian32(chunk + 4);
    if (std::memcmp(chunk, "data", 4) == 0) {
      found = true;
      const std::uint64_t start = at + chunkHeaderSize;
      const std::uint64_t end = std::min<std::uint64_t>(start + size, file.size());
      return file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
    at += chunkHeaderSize + size + (size & 1);
  }
  return {};
}

bool isExclusiveOrMeta(std::uint8_t status) { return status == 0xF0 || status == 0xF7 || status == 0xFF; }

}  // namespace

SongReader::SongReader(std::span<const std::uint8_t> file) {
  bool inRmid = false;
  std::span<const std::uint8_t> smf = rmidData(file, inRmid);
  SongShape shape = SongShape::rmid;
  if (!inRmid) {
    // Anything but "M" first is taken for a MacBinary header, as the converter takes it.
    const bool plain = !file.empty() && file[0] == 'M';
    shape = plain ? SongShape::smf : SongShape::macBinary;
    smf = plain ? file : file.subspan(std::min(file.size(), macBinaryHeaderSize));
  }
  at_ = smf.data();
  end_ = smf.data() + smf.size();
  if (smf.size() < 4 || std::memcmp(smf.data(), "MThd", 4) != 0) {
    ended_ = true;  // shape_ stays notMidi
    return;
  }
  shape_ = shape;
  at_ += 4;
  if (static_cast<std::size_t>(end_ - at_) < headerFieldsSize) {
    ended_ = true;  // the header chunk is cut short: no track follows
    return;
  }
  format_ = (at_[4] << 8) | at_[5];
  declaredTracks_ = (at_[6] << 8) | at_[7];
  division_ = static_cast<std::uint16_t>((at_[8] << 8) | at_[9]);
  at_ += headerFieldsSize;
}

bool SongReader::cut() {
  cutTrack_ = track_;
  ended_ = true;
  return false;
}

bool SongReader::openTrack() {
  for (;;) {
    const std::size_t left = static_cast<std::size_t>(end_ - at_);
    if (left < chunkHeaderSize) {
      // A header cut short is the cut of a declared track, else stray bytes.
      if (left > 0 && tracksRead_ < declaredTracks_) cutTrack_ = tracksRead_;
      ended_ = true;
      return false;
    }
    if (std::memcmp(at_, "MTrk", 4) == 0) break;
    // A chunk of another kind is passed over, as the converter copies it
    // through; bytes with no chunk ID, or a second header chunk, end the song.
    const bool chunkId = std::all_of(at_, at_ + 4, [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
    if (!chunkId || std::memcmp(at_, "MThd", 4) == 0) {
      ended_ = true;
      return false;
    }
    const std::uint64_t size = (std::uint64_t{at_[4]} << 24) | (std::uint64_t{at_[5]} << 16) |
                               (std::uint64_t{at_[6]} << 8) | std::uint64_t{at_[7]};
    if (size > left - chunkHeaderSize) {  // the input ends inside it: cut, as a header cut short
      if (tracksRead_ < declaredTracks_) cutTrack_ = tracksRead_;
      ended_ = true;
      return false;
    }
    at_ += chunkHeaderSize + size;
  }
  at_ += chunkHeaderSize;
  track_ = tracksRead_++;
  tick_ = 0;
  status_ = 0xF1;  // no event runs on it
  lastChannel_ = 0;
  inTrack_ = true;
  return true;
}

std::int64_t SongReader::quantity(int first) {
  std::int64_t value = first & 0x7F;
  int last = first;
  for (int count = 1; (last & 0x80) != 0 && count < 4; ++count) {
    last = byte();
    if (last < 0) return -1;
    value = (value << 7) | (last & 0x7F);
  }
  return value;
}

bool SongReader::next(SongEvent& event) {
  for (;;) {
    if (ended_) return false;
    if (!inTrack_ && !openTrack()) return false;

    const int first = byte();
    if (first < 0) return cut();  // where the next delta time was due
    const std::int64_t delta = quantity(first);
    const int s = byte();
    if (delta < 0 || s < 0) return cut();

    std::uint8_t status = status_;
    std::uint8_t data1 = 0;
    if (s < 0x80) {
      data1 = static_cast<std::uint8_t>(s);
      if (isExclusiveOrMeta(status_) && lastChannel_ != 0) status = lastChannel_;
    } else {
      status = static_cast<std::uint8_t>(s);
      const int d = byte();
      if (d < 0) return cut();
      data1 = static_cast<std::uint8_t>(d);
    }
    if (status < 0xF0) lastChannel_ = status;
    status_ = status;
    tick_ += delta;

    event.track = track_;
    event.tick = tick_;
    event.status = status;
    event.data1 = data1;
    event.data2 = 0;
    event.body = {};
    switch (status >> 4) {
      case 0x8:
      case 0x9:
      case 0xA:
      case 0xB:
      case 0xE: {
        const int d = byte();
        if (d < 0) return cut();
        event.data2 = static_cast<std::uint8_t>(d);
        return true;
      }
      case 0xC:
      case 0xD:
        return true;
      default:
        break;
    }
    if (status == 0xFF) {
      const int lengthByte = byte();
      if (lengthByte < 0) return cut();
      if (data1 == metaEndOfTrack) {  // only its one length byte is read
        inTrack_ = false;
        continue;
      }
      const std::int64_t length = quantity(lengthByte);
      if (length < 0 || length > end_ - at_) return cut();
      event.body = {at_, static_cast<std::size_t>(length)};
      at_ += length;
      return true;
    }
    if (status == 0xF0 || status == 0xF7) {
      const std::int64_t length = quantity(data1);  // the length begins with the byte after the status
      if (length < 0 || length > end_ - at_) return cut();
      event.body = {at_, static_cast<std::size_t>(length)};
      at_ += length;
      return true;
    }
    return true;  // F1..FE: the byte after the status goes with it
  }
}

void TempoMap::add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter) {
  if (microsecondsPerQuarter != 0) changes_.push_back({track, tick, microsecondsPerQuarter});
}

void TempoMap::finish() {
  // Stable: of two events at one tick the later in the file holds.
  std::stable_sort(changes_.begin(), changes_.end(),
                   [](const Change& a, const Change& b) { return a.tick < b.tick; });
}

double TempoMap::seconds(std::int32_t track, std::int64_t tick) const {
  if ((division_ & 0x8000) != 0) {
    // SMPTE: frames per second (29 means 29.97) and ticks per frame.
    const int frames = -static_cast<std::int8_t>(division_ >> 8);
    const int ticksPerFrame = division_ & 0xFF;
    if (frames <= 0 || ticksPerFrame == 0) return 0.0;
    const double rate = frames == 29 ? 30000.0 / 1001.0 : frames;
    return static_cast<double>(tick) / (rate * ticksPerFrame);
  }
  if (division_ == 0) return 0.0;
  double microseconds = 0.0;
  std::int64_t from = 0;
  std::uint32_t tempo = 500000;  // 120 beats per minute until the first tempo event
  for (const Change& change : changes_) {
    if (change.tick >= tick) break;
    if (perTrack_ && change.track != track) continue;
    microseconds += static_cast<double>(change.tick - from) * tempo;
    from = change.tick;
    tempo = change.tempo;
  }
  microseconds += static_cast<double>(tick - from) * tempo;
  return microseconds / division_ / 1e6;
}

}  // namespace tonewarp
