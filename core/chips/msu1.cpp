// The MSU-1: its ports, where its data file and audio tracks are found, and
// the conversion of 44100 Hz tracks into the sound unit's MSU-1 ring.
#include "chips/msu1.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "apu/resampler.h"
#include "cart/stream.h"
#include "frontend.h"
#include "mem/memmap.h"
#include "settings.h"
#include "chips/chip_freeze.h"

// Serves the data file and the audio tracks through eight byte ports and mixes the playing track
// into a sound ring. Port writes gather a seek position or track number byte by byte, and the
// highest byte triggers the action; data reads and MSU1GenerateAudio then draw on two read-ahead
// buffers over the open streams. The saved record holds positions and status but no streams, so
// MSU1PostLoadState opens the files again and seeks to those positions. Any seek or change of
// stream must also drop the read-ahead, or bytes from the old place would still be delivered.
SMSU1State MSU1State;

namespace {

// Loose files lie beside the game; the archive there, else in the patch directory.
constexpr int kRomFolder = 3;

// Bytes read ahead from a stream, so that the port and audio paths call the
// stream once per block rather than once per byte or frame.
struct SReadAhead {
  // Bytes from Head up to Fill are still unread; Head equal to Fill means empty.
  uint8_t Bytes[4096];
  uint32_t Head, Fill;
  void Drop() { Head = Fill = 0; }
};

CStream *DataStream, *AudioStream;
SReadAhead DataAhead, AudioAhead;
// Byte offset in the track file where a repeat resumes. It is not saved with the state, as
// MSU1OpenAudio reads it from the track header again.
uint32_t LoopPosition;
// Rate conversion remainder, in units where one track frame costs 3204.
uint32_t Accumulator;
SoundResampler *Ring;

// Nulling the caller's pointer makes a second call harmless and lets the other routines test for
// an open stream.
void Close(CStream *&s) {
  if (s) s->Close();
  s = nullptr;
}

// The limit of 1025 is the size of the name buffers passed in here. A null source becomes an empty
// name, which the callers take as no file.
void Copy(char *dst, const char *src) { snprintf(dst, 1025, "%s", src ? src : ""); }

#ifdef QVL_HAVE_MINIZIP
// The length test comes first so that the comparison never starts before the name. With the ending
// "-3.pcm", "game-3.pcm" matches and "game-13.pcm" does not, because the hyphen is part of the
// ending.
bool EndsWith(const char *name, const char *ending) {
  const size_t n = strlen(name), e = strlen(ending);
  return n >= e && strcasecmp(name + n - e, ending) == 0;
}

// The game's ".msu1" archive, open, with its name; null when there is none.
unzFile OpenArchive(char *name) {
  for (int kind : {kRomFolder, int(DirPatch)}) {
    Copy(name, QvlGetFilename(".msu1", kind));
    if (!name[0]) continue;
    unzFile zip = unzOpen(name);
    if (zip) return zip;
  }
  return nullptr;
}
#endif

void Seek(CStream *s, SReadAhead &ahead, uint32_t position) {
  ahead.Drop();
  if (s) s->Seek(0, int32_t(position));
}

// The next data byte; false at the end of the file.
bool NextDataByte(uint8_t &v) {
  SReadAhead &a = DataAhead;
  if (a.Head == a.Fill) {
    // Emptied before the read, so a failed read leaves the buffer empty and the next call tries
    // the stream again.
    a.Drop();
    int32_t n = DataStream->Read(a.Bytes, sizeof a.Bytes);
    if (n <= 0) return false;
    a.Fill = uint32_t(n);
  }
  v = a.Bytes[a.Head++];
  return true;
}

// One stereo frame: 1, or 0 at the end of the track (0-3 bytes left), or -1
// when the stream reports an error.
int NextFrame(int16_t &left, int16_t &right) {
  SReadAhead &a = AudioAhead;
  if (a.Fill - a.Head < 4) {
    const uint32_t rest = a.Fill - a.Head;
    // A frame may straddle two blocks: its first 1-3 bytes move to the front and the read fills in
    // behind them.
    memmove(a.Bytes, a.Bytes + a.Head, rest);
    a.Head = 0;
    a.Fill = rest;
    int32_t n = AudioStream->Read(a.Bytes + rest, uint32_t(sizeof a.Bytes - rest));
    if (n < 0) return -1;
    a.Fill += uint32_t(n);
    if (a.Fill < 4) return 0;
  }
  const uint8_t *p = a.Bytes + a.Head;
  left = int16_t(p[0] | p[1] << 8);
  right = int16_t(p[2] | p[3] << 8);
  a.Head += 4;
  return 1;
}

void Push(int16_t left, int16_t right) {
  // A pending clear silences only what came before it.
  if (!Ring || !Ring->Buffer) return;
  QvlPushSoundFrame(Ring, left, right);
}

void ClearRing() {
  if (Ring && Ring->Buffer) QvlRequestMSU1RingClear();
  Accumulator = 0;
}

void SelectTrack() {
  SMSU1State &m = MSU1State;
  // Selecting a track stops playback even when the new one opens; a later write to port 7 has to
  // start it.
  m.MSU1_STATUS &= uint8_t(~(MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING));
  m.MSU1_CURRENT_TRACK = m.MSU1_TRACK_SEEK;
  if (!MSU1OpenAudio()) return;
  uint32_t start = 8;
  if (m.MSU1_CURRENT_TRACK == m.MSU1_RESUME_TRACK) {
    // A kept position inside the header (none was kept since the reset) starts at the first frame.
    if (m.MSU1_RESUME_POS > 8) start = m.MSU1_RESUME_POS;
    // A kept position serves once. No 16-bit track number equals 0xFFFFFFFF, so nothing matches
    // until Control keeps another.
    m.MSU1_RESUME_TRACK = 0xFFFFFFFF;
    m.MSU1_RESUME_POS = 0;
  }
  m.MSU1_AUDIO_POS = start;
  Seek(AudioStream, AudioAhead, start);
}

void Control(uint8_t c) {
  SMSU1State &m = MSU1State;
  // While the error bit is set, play requests are dropped, so a track that failed to open cannot
  // be started.
  if (m.MSU1_STATUS & (MSU1_AUDIO_BUSY | MSU1_AUDIO_ERROR)) return;
  m.MSU1_STATUS = uint8_t((m.MSU1_STATUS & ~(MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING)) |
                          ((c & 1) ? MSU1_AUDIO_PLAYING : 0) | ((c & 2) ? MSU1_AUDIO_REPEATING : 0));
  // Bit 2 keeps the position only when the same write stops the track: 4 stops and keeps, 5 plays
  // on and keeps nothing.
  if ((c & 4) && !(c & 1)) {
    m.MSU1_RESUME_TRACK = m.MSU1_CURRENT_TRACK;
    m.MSU1_RESUME_POS = m.MSU1_AUDIO_POS;
  }
}

// Volume 255 leaves the sample unchanged and 0 silences it; 10000 at volume 128 gives 5019. The
// product is formed in 32 bits, and the result always fits 16.
inline int16_t Scale(int16_t v, uint8_t volume) { return int16_t(int32_t(v) * volume / 255); }

}  // namespace

CStream *MSU1OpenFile(const char *ending, bool skipLoose) {
  char name[1025];
  if (!skipLoose) {
    Copy(name, QvlGetFilename(ending, kRomFolder));
    CStream *s = name[0] ? QvlOpenFileStream(name, "rb") : nullptr;
    if (s) {
      printf("Using msu file %s.\n", name);
      return s;
    }
  }
#ifdef QVL_HAVE_MINIZIP
  unzFile zip = OpenArchive(name);
  if (!zip) return nullptr;
  if (unzGoToFirstFile(zip) != UNZ_OK) {
    unzClose(zip);
    return nullptr;
  }
  do {
    char member[128];
    unz_file_info info;
    // In a do-while loop, continue goes to the condition, so a skipped member still advances to
    // the next one.
    if (unzGetCurrentFileInfo(zip, &info, member, sizeof member, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
    // minizip adds no terminator when the name fills the buffer.
    member[sizeof member - 1] = 0;
    if (!EndsWith(member, ending) || unzOpenCurrentFile(zip) != UNZ_OK) continue;
    printf("Using msu file %s", member);
    printf(" in %s.\n", name);
    // The archive stays open here because the stream goes on reading from it; the other exits
    // close it.
    return new CZipStream(zip);
  } while (unzGoToNextFile(zip) == UNZ_OK);
  unzClose(zip);
#endif
  return nullptr;
}

void MSU1OpenData() {
  Close(DataStream);
  DataAhead.Drop();
  DataStream = MSU1OpenFile(".msu", false);
  if (!DataStream) DataStream = MSU1OpenFile("msu1.rom", false);
}

bool MSU1OpenAudio() {
  SMSU1State &m = MSU1State;
  // The error bit is set first and cleared only at the end, so each early return leaves it
  // standing.
  m.MSU1_STATUS |= MSU1_AUDIO_ERROR;
  Close(AudioStream);
  AudioAhead.Drop();
  char suffix[32];
  snprintf(suffix, sizeof suffix, "-%d.pcm", int(m.MSU1_CURRENT_TRACK));
  AudioStream = MSU1OpenFile(suffix, false);
  if (!AudioStream) return false;
  static const char magic[4] = {'M', 'S', 'U', '1'};
  for (char c : magic)
    if (AudioStream->GetChar() != c) return false;
  uint32_t loop = 0;
  for (int i = 0; i < 4; i++) {
    const int b = AudioStream->GetChar();
    if (b < 0) return false;
    loop |= uint32_t(b) << (8 * i);
  }
  // The header gives the loop point in frames of 4 bytes after 8 header bytes: frame 100 lies at
  // byte 408.
  LoopPosition = loop * 4 + 8;
  m.MSU1_AUDIO_POS = 8;
  m.MSU1_STATUS &= uint8_t(~MSU1_AUDIO_ERROR);
  return true;
}

void MSU1CloseStreams() {
  Close(DataStream);
  Close(AudioStream);
  DataAhead.Drop();
  AudioAhead.Drop();
}

bool MSU1DataPresent() {
  CStream *s = MSU1OpenFile(".msu", false);
  if (s) {
    s->Close();
    return true;
  }
  char drive[1025], dir[1025], base[1025], ext[1025];
  QvlSplitPath(Memory.RomFileName, drive, dir, base, ext);
  // The game itself may have been loaded from such an archive.
  if (strcasecmp(ext, "msu1") == 0) return true;
  char name[1025];
#ifdef QVL_HAVE_MINIZIP
  unzFile zip = OpenArchive(name);
  if (zip) {
    unzClose(zip);
    return true;
  }
#else
  for (int kind : {kRomFolder, int(DirPatch)}) {
    Copy(name, QvlGetFilename(".msu1", kind));
    FILE *f = name[0] ? fopen(name, "rb") : nullptr;
    if (f) {
      fclose(f);
      return true;
    }
  }
#endif
  return false;
}

uint8_t MSU1ReadPort(int port) {
  static const uint8_t id[6] = {0x53, 0x2D, 0x4D, 0x53, 0x55, 0x31};
  SMSU1State &m = MSU1State;
  switch (port) {
    case 0: return uint8_t(m.MSU1_STATUS | MSU1_REVISION);
    case 1: {
      uint8_t v;
      // The stream test must precede NextDataByte, which uses DataStream unchecked. At the end of
      // the file the result is 0 and the position stays.
      if ((m.MSU1_STATUS & MSU1_DATA_BUSY) || !DataStream || !NextDataByte(v)) return 0;
      m.MSU1_DATA_POS++;
      return v;
    }
    default: return (port >= 2 && port <= 7) ? id[port - 2] : 0;
  }
}

void MSU1WritePort(int port, uint8_t value) {
  SMSU1State &m = MSU1State;
  switch (port) {
    case 0: m.MSU1_DATA_SEEK = (m.MSU1_DATA_SEEK & 0xFFFFFF00u) | value; break;
    case 1: m.MSU1_DATA_SEEK = (m.MSU1_DATA_SEEK & 0xFFFF00FFu) | uint32_t(value) << 8; break;
    case 2: m.MSU1_DATA_SEEK = (m.MSU1_DATA_SEEK & 0xFF00FFFFu) | uint32_t(value) << 16; break;
    case 3:
      m.MSU1_DATA_SEEK = (m.MSU1_DATA_SEEK & 0x00FFFFFFu) | uint32_t(value) << 24;
      // Ports 0-2 only collect bytes; the write of the top byte moves the read position, so it has
      // to come last. Bytes 0x00, 0x10, 0x00, 0x00 seek to 0x1000.
      m.MSU1_DATA_POS = m.MSU1_DATA_SEEK;
      if (DataStream) Seek(DataStream, DataAhead, m.MSU1_DATA_POS);
      break;
    case 4: m.MSU1_TRACK_SEEK = uint16_t((m.MSU1_TRACK_SEEK & 0xFF00) | value); break;
    case 5:
      m.MSU1_TRACK_SEEK = uint16_t((m.MSU1_TRACK_SEEK & 0x00FF) | value << 8);
      SelectTrack();
      break;
    case 6: m.MSU1_VOLUME = value; break;
    case 7: Control(value); break;
    default: break;
  }
}

void MSU1GenerateAudio(int count) {
  SMSU1State &m = MSU1State;
  // Each pair of values adds 4410 and each frame takes 3204. Single pairs from zero yield 1, 1 and
  // 2 frames, leaving 1206, 2412 and 414.
  Accumulator += uint32_t(count / 2) * 4410;
  while (Accumulator > 3203) {
    if ((m.MSU1_STATUS & MSU1_AUDIO_PLAYING) && AudioStream) {
      int16_t left, right;
      const int got = NextFrame(left, right);
      if (got > 0) {
        Push(Scale(left, m.MSU1_VOLUME), Scale(right, m.MSU1_VOLUME));
        m.MSU1_AUDIO_POS += 4;
        Accumulator -= 3204;
      } else if (got < 0) {
        // Nothing is subtracted here or at the track's end, so the next pass fills the same frame
        // slot with silence.
        m.MSU1_STATUS &= uint8_t(~(MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING));
      } else if ((m.MSU1_STATUS & MSU1_AUDIO_REPEATING) && m.MSU1_AUDIO_POS > 8) {
        // The restart always lies below the current position, even when the loop point is past the
        // end of the file, so repeated empty reads work down to 8 and then stop instead of looping
        // forever.
        const uint32_t restart = LoopPosition < m.MSU1_AUDIO_POS ? LoopPosition : 8;
        m.MSU1_AUDIO_POS = restart;
        Seek(AudioStream, AudioAhead, restart);
      } else {
        // The end, or a repeating track with no frame at all: playback stops.
        m.MSU1_STATUS &= uint8_t(~(MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING));
        Seek(AudioStream, AudioAhead, 8);
      }
    } else {
      m.MSU1_STATUS &= uint8_t(~(MSU1_AUDIO_PLAYING | MSU1_AUDIO_REPEATING));
      Accumulator -= 3204;
      Push(0, 0);
    }
  }
}

void MSU1SetResampler(SoundResampler *ring) { Ring = ring; }

int32_t MSU1Samples() { return Ring && Ring->Buffer ? QvlResamplerAvailable(*Ring) : 0; }

void MSU1Reset() {
  SMSU1State &m = MSU1State;
  memset(&m, 0, sizeof m);
  ClearRing();
  // The data stream stays closed after a reset until MSU1OpenData is called.
  MSU1CloseStreams();
  // The user's switch (-nomsu1) holds through every reset. The audio thread
  // reads the flag.
  __atomic_store_n(&EmulatorSettings.HasMSU1, EmulatorSettings.MSU1 && MSU1DataPresent(), __ATOMIC_RELAXED);
}

void MSU1PostLoadState() {
  SMSU1State &m = MSU1State;
  MSU1OpenData();
  if (DataStream) Seek(DataStream, DataAhead, m.MSU1_DATA_POS);
  if (m.MSU1_STATUS & MSU1_AUDIO_PLAYING) {
    // MSU1OpenAudio sets the position to 8, so the restored one is held aside and put back.
    const uint32_t position = m.MSU1_AUDIO_POS;
    if (MSU1OpenAudio()) {
      m.MSU1_AUDIO_POS = position;
      Seek(AudioStream, AudioAhead, position);
    } else {
      // The mask 0xC7 clears the error, playing and repeating bits and keeps the two busy bits.
      m.MSU1_STATUS = uint8_t((m.MSU1_STATUS & 0xC7) | MSU1_AUDIO_ERROR);
    }
  }
  ClearRing();
}

namespace {
const StateFieldSpec MSU1Fields[] = {
    QVL_INT_V(SMSU1State, MSU1_STATUS, 9),        QVL_INT_V(SMSU1State, MSU1_DATA_SEEK, 9),
    QVL_INT_V(SMSU1State, MSU1_DATA_POS, 9),      QVL_INT_V(SMSU1State, MSU1_TRACK_SEEK, 9),
    QVL_INT_V(SMSU1State, MSU1_CURRENT_TRACK, 9), QVL_INT_V(SMSU1State, MSU1_RESUME_TRACK, 9),
    QVL_INT_V(SMSU1State, MSU1_VOLUME, 9),        QVL_INT_V(SMSU1State, MSU1_CONTROL, 9),
    QVL_INT_V(SMSU1State, MSU1_AUDIO_POS, 9),     QVL_INT_V(SMSU1State, MSU1_RESUME_POS, 9),
};
FreezeBlock MSU1Block() {
  FreezeBlock b = QvlChipRecordBlock("MSU", OrderMSU, &MSU1State, sizeof MSU1State, MSU1Fields,
                                     QVL_FIELD_COUNT(MSU1Fields),
                                     [] { return __atomic_load_n(&EmulatorSettings.HasMSU1, __ATOMIC_RELAXED); });
  b.post_load = [](int) { MSU1PostLoadState(); };
  return b;
}
const QvlFreezeBlockRegistrar MSU1Registrar(MSU1Block());
}  // namespace
