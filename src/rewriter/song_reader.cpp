// src/rewriter/song_reader.cpp
//
// Every step mirrors one of the converter's readers (riff_envelope.cpp,
// framing.cpp, event_loop.cpp, exclusive.cpp), so that what is looked at here
// is what a conversion of the same file goes through.
#include "rewriter/song_reader.h"

#include <algorithm>
#include <array>
#include <limits>

#include "rewriter/chunk_ids.h"
#include "rewriter/riff_envelope.h"

namespace tonewarp {

namespace {

constexpr std::uint64_t macBinaryHeaderSize = 128;
constexpr std::size_t headerFieldsSize = 10;  // the header chunk's length, format, tracks, division
constexpr std::uint8_t metaEndOfTrack = 0x2F;

bool isExclusiveOrMeta(std::uint8_t status) { return status == 0xF0 || status == 0xF7 || status == 0xFF; }

}  // namespace

template <bool checked>
int SongReader::byte() {
  if constexpr (checked) {
    return at_ < end_ ? *at_++ : -1;
  } else {
    return *at_++;
  }
}

template <bool checked>
std::int64_t SongReader::quantity(int first) {
  std::int64_t value = first & 0x7F;
  int last = first;
  for (int count = 1; (last & 0x80) != 0 && count < 4; ++count) {
    last = byte<checked>();
    if (last < 0) return -1;
    value = (value << 7) | (last & 0x7F);
  }
  return value;
}

SongReader::SongReader(std::span<const std::uint8_t> file) : in_(memory_) {
  memory_.openMemory(file.data(), file.size());
  readHeader();
}

SongReader::SongReader(InputStream& input) : in_(input) {
  in_.limitTo(InputStream::noLimit);
  in_.seek(0);
  readHeader();
}

SongReader::SongReader(InputStream& input, FromTracks) : in_(input), shape_(SongShape::smf) { take(); }

void SongReader::readHeader() {
  RmidEnvelope rmid;
  SongShape shape = SongShape::rmid;
  if (findRmidData(in_, rmid)) {
    in_.seek(rmid.dataStart);
    in_.limitTo(rmid.dataStart + rmid.dataSize);
  } else {
    // Anything but "M" first is taken for a MacBinary header, as the converter takes it.
    const bool plain = in_.getByte() == 'M';
    shape = plain ? SongShape::smf : SongShape::macBinary;
    in_.seek(plain ? 0 : macBinaryHeaderSize);
  }
  take();
  ensure(longestHead);
  for (const char expected : {'M', 'T', 'h', 'd'}) {
    if (byte<true>() != expected) {
      ended_ = true;  // shape_ stays notMidi
      return;
    }
  }
  shape_ = shape;
  std::array<std::uint8_t, headerFieldsSize> fields{};
  for (std::uint8_t& b : fields) {
    const int read = byte<true>();
    if (read < 0) {
      ended_ = true;  // the header chunk is cut short: no track follows
      return;
    }
    b = static_cast<std::uint8_t>(read);
  }
  format_ = (fields[4] << 8) | fields[5];
  declaredTracks_ = (fields[6] << 8) | fields[7];
  division_ = static_cast<std::uint16_t>((fields[8] << 8) | fields[9]);
}

bool SongReader::cut() {
  cutTrack_ = track_;
  ended_ = true;
  return false;
}

bool SongReader::openTrack() {
  for (;;) {
    ensure(longestHead);
    std::array<std::uint8_t, chunkHeaderSize> header{};
    for (std::size_t i = 0; i < header.size(); ++i) {
      const int read = byte<true>();
      if (read < 0) {
        // A header cut short is the cut of a declared track, else stray bytes.
        if (i > 0 && tracksRead_ < declaredTracks_) cutTrack_ = tracksRead_;
        ended_ = true;
        return false;
      }
      header[i] = static_cast<std::uint8_t>(read);
    }
    if (hasChunkId(header.data(), "MTrk")) break;
    // A chunk of another kind is passed over, as the converter copies it
    // through; bytes with no chunk ID, or a second header chunk, end the song.
    if (!isChunkId(header.data()) || hasChunkId(header.data(), "MThd")) {
      ended_ = true;
      return false;
    }
    const std::uint32_t size = bigEndian32(header.data() + 4);
    give();
    const bool whole = size <= in_.remaining() && skipBytes(in_, size);
    take();
    if (!whole) {
      // The input ends inside it: cut, as a header cut short.
      if (tracksRead_ < declaredTracks_) cutTrack_ = tracksRead_;
      ended_ = true;
      return false;
    }
  }
  track_ = tracksRead_++;
  tick_ = 0;
  status_ = 0xF1;  // no event runs on it
  lastChannel_ = 0;
  inTrack_ = true;
  return true;
}

std::span<const std::uint8_t> SongReader::held(std::int64_t wanted) {
  const auto want =
      static_cast<std::size_t>(std::min<std::int64_t>(wanted, std::numeric_limits<std::int32_t>::max()));
  if (static_cast<std::size_t>(end_ - at_) < want) {
    give();
    in_.fill(want);
    take();
  }
  const unsigned char* const at = at_;
  const std::size_t n = std::min(want, static_cast<std::size_t>(end_ - at));
  at_ += n;
  return {at, n};
}

bool SongReader::takeBody(SongEvent& event, std::int64_t length) {
  if (length < 0) return cut();
  if (length > end_ - at_) {  // beyond the window: what the stream says is left
    give();
    const bool left = static_cast<std::uint64_t>(length) <= in_.remaining();
    take();
    if (!left) return cut();
  }
  event.body = held(length);
  event.bodyLength = length;
  bodyLeft_ = length - static_cast<std::int64_t>(event.body.size());
  return true;
}

bool SongReader::nextBodyPart(std::span<const std::uint8_t>& part) {
  if (bodyLeft_ == 0) return false;
  part = held(bodyLeft_);
  bodyLeft_ -= static_cast<std::int64_t>(part.size());
  if (part.empty()) {  // the input ended before the body did (a read failed)
    bodyLeft_ = 0;
    cut();
    return false;
  }
  return true;
}

bool SongReader::next(SongEvent& event) {
  if (bodyLeft_ > 0) {  // the rest of the last event's body, not asked for
    give();
    const bool whole = skipBytes(in_, static_cast<std::uint64_t>(bodyLeft_));
    take();
    bodyLeft_ = 0;
    if (!whole) return cut();
  }
  if (ended_) return false;
  if (!inTrack_ && !openTrack()) return false;
  // With the longest head at hand, no byte of it needs a test for the end.
  if (static_cast<std::size_t>(end_ - at_) >= longestHead) [[likely]]
    return readEvent<false>(event);
  ensure(longestHead);
  if (static_cast<std::size_t>(end_ - at_) >= longestHead) return readEvent<false>(event);
  return readEvent<true>(event);
}

template <bool checked>
bool SongReader::readEvent(SongEvent& event) {
  const int first = byte<checked>();
  if (first < 0) return cut();  // where the next delta time was due
  const std::int64_t delta = (first & 0x80) == 0 ? first : quantity<checked>(first);
  const int s = byte<checked>();
  if (delta < 0 || s < 0) return cut();

  std::uint8_t status = status_;
  std::uint8_t data1 = 0;
  if (s < 0x80) {
    data1 = static_cast<std::uint8_t>(s);
    if (isExclusiveOrMeta(status_) && lastChannel_ != 0) status = lastChannel_;
  } else {
    status = static_cast<std::uint8_t>(s);
    const int d = byte<checked>();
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
  event.bodyLength = 0;
  switch (status >> 4) {
    case 0x8:
    case 0x9:
    case 0xA:
    case 0xB:
    case 0xE: {
      const int d = byte<checked>();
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
    const int lengthByte = byte<checked>();
    if (lengthByte < 0) return cut();
    if (data1 == metaEndOfTrack) {  // only its one length byte is read
      inTrack_ = false;
      return true;
    }
    return takeBody(event, quantity<checked>(lengthByte));
  }
  if (status == 0xF0 || status == 0xF7) {
    return takeBody(event, quantity<checked>(data1));  // the length begins with the byte after the status
  }
  return true;  // F1..FE: the byte after the status goes with it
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
