// src/rewriter/song_reader.h
// SongReader: a song read event by event the way the converter reads it,
// for the readers that only look (detection, survey, the shared-channel
// judge) and for the reset planner: the SMF in an RMID file's data chunk
// (riff_envelope.h finds it), or after a MacBinary header (any file whose
// first byte is not "M"); the header chunk's ten bytes as far as they go;
// then track after track, each "MTrk" chunk read up to its end-of-track
// event (FF 2F and one byte; the chunk length is not followed), a chunk of
// another kind passed over by its length, until what follows an
// end-of-track event is no chunk (or a second header chunk). Delta times
// take at most four bytes; a data byte where a status is due runs on the
// last status, and after a meta or exclusive event on the track's last
// channel status. An input that ends inside an event ends the song there:
// that event is not returned and the track is the cut one.
//
// It reads through an InputStream: a song held in memory (its bytes, which
// must outlive the reader, are not copied) or a file, read a buffer at a
// time, so that memory does not grow with the file, and through the system
// calls of io/system_calls.h: a read that fails ends the song as a cut one
// does, and the stream's readFailed() tells the two apart. The reader
// allocates nothing itself.
//
// TempoMap turns a tick of a track into seconds from the song's tempo events
// and its division: in formats 0 and 1 every track follows the tempo events
// of all tracks (a format-1 song keeps them in track 0; a player applies one
// found elsewhere to the whole song too), in format 2 each track its own. It
// keeps one entry per tempo event.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "io/byte_streams.h"

namespace tonewarp {

enum class SongShape : std::uint8_t { smf, rmid, macBinary, notMidi };

struct SongEvent {
  std::int32_t track = 0;  // from 0, in file order
  std::int64_t tick = 0;   // from the start of its track
  // 80..EF a channel message (after running status), F0 or F7 an exclusive
  // message, FF a meta event (the end of a track included: FF 2F, whose one
  // length byte is read), F1..FE but F7 a byte the converter passes over.
  std::uint8_t status = 0;
  std::uint8_t data1 = 0;  // the first data byte; a meta event's type
  std::uint8_t data2 = 0;  // the second data byte of 8x, 9x, Ax, Bx and Ex; else 0
  // An exclusive message's bytes after its length (the F7 included), or a
  // meta event's data, as far as the reader holds them at once: all of them
  // for a song in memory, else the first min(length, the stream's buffer);
  // nextBodyPart() gives the rest. Empty for every other event.
  std::span<const std::uint8_t> body;
  std::int64_t bodyLength = 0;  // all of it, as its length says
};

class SongReader {
 public:
  // A whole song held in memory.
  explicit SongReader(std::span<const std::uint8_t> file);
  // A whole song read through `input`, which is open, from its first byte
  // (the reader seeks there and lifts any limit). The stream must outlive it.
  explicit SongReader(InputStream& input);
  // The tracks of a song whose header chunk `input` has read: from its
  // position on, which is where the chunks after the header begin; the
  // header's fields are not known to the reader then (format(),
  // declaredTracks() and division() give 0).
  struct FromTracks {};
  SongReader(InputStream& input, FromTracks);
  SongReader(const SongReader&) = delete;
  SongReader& operator=(const SongReader&) = delete;

  SongShape shape() const { return shape_; }
  // From the header chunk; 0 where it was cut short.
  int format() const { return format_; }
  int declaredTracks() const { return declaredTracks_; }
  std::uint16_t division() const { return division_; }

  // The next whole event; false once the song has ended: after the last
  // track, or where the input ended inside an event or a track header.
  bool next(SongEvent& event);
  // After next() gave an event whose body it did not hold whole: the next
  // bytes of that body, and true; false once it has all been given.
  bool nextBodyPart(std::span<const std::uint8_t>& part);
  // Track chunks begun so far.
  std::int32_t tracksRead() const { return tracksRead_; }
  // Once next() has returned false: the track the input ended in, or -1.
  // A track header cut short counts when the header chunk declares that
  // track; beyond the declared ones its bytes are only stray bytes.
  static constexpr std::int32_t noCutTrack = -1;
  std::int32_t cutTrack() const { return cutTrack_; }

 private:
  void readHeader();
  bool openTrack();
  bool cut();
  // The reader takes bytes from the stream's buffer through a window of its
  // own, [at_, end_): before each event (and each chunk header) the window
  // is made to hold the longest head an event can have, or the rest of the
  // input (ensure), so that the bytes of a head need no test for the end of the input. The stream gets its
  // place back before any other call on it (give), and the window is taken
  // again after (take).
  static constexpr std::size_t longestHead = 16;  // delta, status, type, length: 10 at most
  // The next byte, or -1 at the end of the input; unchecked, the window
  // must hold it.
  template <bool checked>
  int byte();
  void ensure(std::size_t count) {
    if (static_cast<std::size_t>(end_ - at_) < count) [[unlikely]] {
      give();
      in_.fill(count);
      take();
    }
  }
  void give() { in_.moveCursor(at_); }
  void take() {
    at_ = in_.cursor();
    end_ = in_.bufferEnd();
  }
  // The rest of a quantity whose first byte is `first` (four bytes at most);
  // -1 when the input ends inside it.
  template <bool checked>
  std::int64_t quantity(int first);
  // One event from its delta time on.
  template <bool checked>
  [[gnu::always_inline]] inline bool readEvent(SongEvent& event);
  // The body of `length` bytes that begins at the input's position.
  bool takeBody(SongEvent& event, std::int64_t length);
  // The body bytes at hand, up to `wanted`, consumed.
  std::span<const std::uint8_t> held(std::int64_t wanted);

  InputStream memory_;  // the stream of a song held in memory
  InputStream& in_;
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  SongShape shape_ = SongShape::notMidi;
  int format_ = 0;
  int declaredTracks_ = 0;
  std::uint16_t division_ = 0;
  bool inTrack_ = false;
  bool ended_ = false;
  std::int32_t track_ = -1;
  std::int32_t tracksRead_ = 0;
  std::int32_t cutTrack_ = noCutTrack;
  std::int64_t tick_ = 0;
  std::int64_t bodyLeft_ = 0;     // of the last event's body, not yet given
  std::uint8_t status_ = 0;       // the last status, running status included
  std::uint8_t lastChannel_ = 0;  // the track's last channel status; 0: none yet
};

class TempoMap {
 public:
  TempoMap(int format, std::uint16_t division) : perTrack_(format == 2), division_(division) {}
  // A tempo event: microseconds per quarter note (0 is passed over).
  void add(std::int32_t track, std::int64_t tick, std::uint32_t microsecondsPerQuarter);
  // Puts the events in order; call once all are added, before seconds().
  void finish();
  // The time of `tick` in `track` from the start of the song. With a
  // division in SMPTE frames the tempo plays no part; a division of 0 gives 0.
  double seconds(std::int32_t track, std::int64_t tick) const;

 private:
  struct Change {
    std::int32_t track;
    std::int64_t tick;
    std::uint32_t tempo;
  };
  std::vector<Change> changes_;
  bool perTrack_;
  std::uint16_t division_;
};

}  // namespace tonewarp
