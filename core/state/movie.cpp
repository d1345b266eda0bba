// Movies (".qmv"): the file format, recording, playback, and the movie's
// part of freeze states. Values in the file are little-endian.
#include "state/movie.h"
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "cart/stream.h"
#include "cpu/cpu.h"
#include "frontend.h"
#include "input/controls.h"
#include "mem/memmap.h"
#include "ppu/ppu.h"
#include "settings.h"
#include "state/freeze.h"
#include "state/freeze_internal.h"
#include "state/directories.h"
#include "state/snapshot.h"

#if __has_include("input/ports.h")
#include "input/ports.h"
// Whether the game read its controllers this frame, and the frame before.
static uint8_t &PadRead() { return ControllerPorts.PadRead; }
static uint8_t PadReadLast() { return ControllerPorts.PadReadLast; }
#else
// Without the port header both accessors answer 1, so the " (ignored)" suffix of the recording
// text does not appear. PadRead hands out a reference because QvlMovieTextAfterLoad writes through
// it.
static uint8_t PadReadStandIn = 1;
static uint8_t &PadRead() { return PadReadStandIn; }
static uint8_t PadReadLast() { return 1; }
#endif

// While this is set QvlMovieActive answers true even though the state is MOVIE_CLOSED; the
// playing, recording and read-only queries ignore it.
bool MovieStandInActive;
char MovieStatusText[64];

namespace {

enum { MOVIE_CLOSED = 0, MOVIE_PLAYING = 1, MOVIE_RECORDING = 2 };
// ROM_INFO_SIZE covers 3 bytes left zero, the 4-byte CRC and 23 bytes of name, and it ends exactly
// at state_offset. METADATA_MAX counts characters, each of which takes two bytes in the file.
enum : uint32_t { HEADER_SIZE = 64, ROM_INFO_SIZE = 30, METADATA_MAX = 512 };
const uint8_t kMagic[4] = {'Q', 'M', 'V', 0x1A};
// Reset samples: every byte the marker.
const uint8_t kSoftResetMarker = 0xFF, kHardResetMarker = 0xFE;
// Start states of battery RAM are at least this long (older files stop there).
const uint32_t kOldSramStart = 131072;

// The one live movie. DecodeHeader writes straight into it, so whoever decodes another file's
// header must close the movie first or put a copy back afterwards.
struct SMovieControl {
  int32_t state;
  FILE *file;
  char file_name[1025];
  char rom_name[24];  // 23 bytes and a terminator
  uint32_t rom_crc32;
  // A frame has one sample, plus one for each poll within the frame when PointerPort() holds, so
  // sample_count is at least frame_count. The offsets count bytes from the start of the file.
  uint32_t movie_id, rerecord_count, frame_count, sample_count, state_offset, input_offset;
  int32_t version;
  uint8_t controller_mask, options, sync_flags;
  uint32_t current_frame, current_sample;
  // Not stored in the file: it follows from controller_mask and port_type through
  // QvlMovieSampleSize.
  uint32_t bytes_per_sample;
  bool read_only;
  bool recorded;  // recorded since opening: only then may the file be cut
  // Header byte 22, set while a recording runs: every whole sample in the
  // file past the header's counts is this recording's (no older input lies
  // beyond), so a recording that never closed plays to its last sample.
  bool open_ended;
  uint32_t frames_since_header;  // recorded frames since the header was last brought up to date
  uint8_t port_type[2];
  int8_t port_ids[2][4];
};

SMovieControl Movie;
// The one sample above the count is the input taken before the first frame: CreateMovie records it
// and OpenMovie plays it. With 600 samples counted, 601 are held.
std::vector<uint8_t> Input;  // (sample_count + 1) samples
// Byte offset of the next sample to play or record. Between updates of a recording it is
// (current_sample + 1) * bytes_per_sample, the first sample having been passed already.
size_t InputPosition;

// The user's ports while a movie has its own plugged in. There is a single slot, so a running
// movie must be closed, which restores the ports, before SavePorts runs again; otherwise the
// movie's ports would be saved as the user's.
struct SSavedPorts {
  int kind[2];
  int8_t ids[2][4];
  bool mouse, scope, justifier, multitap;
} SavedPorts;

void Put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void SavePorts() {
  for (int p = 0; p < 2; p++) {
    int8_t *i = SavedPorts.ids[p];
    QvlGetController(p, &SavedPorts.kind[p], &i[0], &i[1], &i[2], &i[3]);
  }
  SavedPorts.mouse = EmulatorSettings.MouseMaster;
  SavedPorts.scope = EmulatorSettings.SuperScopeMaster;
  SavedPorts.justifier = EmulatorSettings.JustifierMaster;
  SavedPorts.multitap = EmulatorSettings.MultiPlayer5Master;
}

void RestorePorts() {
  EmulatorSettings.MouseMaster = SavedPorts.mouse;
  EmulatorSettings.SuperScopeMaster = SavedPorts.scope;
  EmulatorSettings.JustifierMaster = SavedPorts.justifier;
  EmulatorSettings.MultiPlayer5Master = SavedPorts.multitap;
  for (int p = 0; p < 2; p++) {
    const int8_t *i = SavedPorts.ids[p];
    QvlSetController(p, SavedPorts.kind[p], i[0], i[1], i[2], i[3]);
  }
}

// Fills the movie's port fields from what is plugged in now. The kind is narrowed to a byte
// because the header holds one byte per port.
void TakePortsFromControllers() {
  for (int p = 0; p < 2; p++) {
    int kind;
    int8_t *i = Movie.port_ids[p];
    QvlGetController(p, &kind, &i[0], &i[1], &i[2], &i[3]);
    Movie.port_type[p] = uint8_t(kind);
  }
}

// Builds the 64 bytes from the live record; bytes 46 to 63 stay zero. The version written is 5,
// also for a movie that was read as version 4. DecodeHeader must mirror any change of layout.
void EncodeHeader(uint8_t *h) {
  memset(h, 0, HEADER_SIZE);
  memcpy(h, kMagic, 4);
  Put32(h + 4, 5);
  Put32(h + 8, Movie.movie_id);
  Put32(h + 12, Movie.rerecord_count);
  Put32(h + 16, Movie.frame_count);
  h[20] = Movie.controller_mask;
  h[21] = Movie.options;
  h[22] = Movie.open_ended ? 1 : 0;
  h[23] = Movie.sync_flags;
  Put32(h + 24, Movie.state_offset);
  Put32(h + 28, Movie.input_offset);
  Put32(h + 32, Movie.sample_count);
  h[36] = Movie.port_type[0];
  h[37] = Movie.port_type[1];
  for (int i = 0; i < 4; i++) {
    h[38 + i] = uint8_t(Movie.port_ids[0][i]);
    h[42 + i] = uint8_t(Movie.port_ids[1][i]);
  }
}

// Changes nothing in Movie when the magic or the version is refused. The offsets and counts are
// taken as they stand; OpenMovie compares them with the file's size.
int DecodeHeader(const uint8_t *h, size_t got) {
  if (got < HEADER_SIZE || memcmp(h, kMagic, 4) != 0) return FREEZE_WRONG_FORMAT;
  uint32_t version = Get32(h + 4);
  if (version != 4 && version != 5) return FREEZE_WRONG_VERSION;
  Movie.version = int32_t(version);
  Movie.movie_id = Get32(h + 8);
  Movie.rerecord_count = Get32(h + 12);
  Movie.frame_count = Get32(h + 16);
  Movie.controller_mask = h[20];
  Movie.options = h[21];
  Movie.open_ended = h[22] == 1;
  Movie.sync_flags = h[23];
  Movie.state_offset = Get32(h + 24);
  Movie.input_offset = Get32(h + 28);
  Movie.sample_count = Get32(h + 32);
  Movie.port_type[0] = h[36];
  Movie.port_type[1] = h[37];
  for (int i = 0; i < 4; i++) {
    Movie.port_ids[0][i] = int8_t(h[38 + i]);
    Movie.port_ids[1][i] = int8_t(h[42 + i]);
  }
  // Every frame has at least one sample, so a smaller sample count is raised: 600 frames with 0
  // samples stored become 600 samples.
  if (Movie.sample_count < Movie.frame_count) Movie.sample_count = Movie.frame_count;
  return FREEZE_OK;
}

// The added one is the sample before the first frame. The sum is made in 64 bits so that a count
// near 2^32 cannot wrap. 600 samples of 2 bytes give 1202.
uint64_t InputBytes(uint32_t samples) { return (uint64_t(samples) + 1) * Movie.bytes_per_sample; }

// Makes the input hold at least n bytes, in 4 KB steps.
void Reserve(size_t n) {
  if (Input.size() >= n) return;
  // The result is strictly larger than n: 100 gives 4096 and 4096 gives 8192. New bytes are zero.
  // Growing may move the buffer, so pointers into Input must be taken after this call.
  Input.resize((n / 4096) * 4096 + 4096, 0);
}

// Rewrites the header and the input through a temporary copy of the file;
// the tail past the input is kept unless the file may be cut.
bool Flush(bool cut) {
  if (!Movie.file) return true;
  // Samples still in the stdio buffer must reach the file first, or fstat would report too small a
  // size and the copy would miss them.
  fflush(Movie.file);
  struct stat st;
  std::vector<uint8_t> whole;
  if (fstat(fileno(Movie.file), &st) == 0 && st.st_size > 0) {
    whole.resize(size_t(st.st_size));
    if (fseek(Movie.file, 0, SEEK_SET) != 0 || fread(whole.data(), 1, whole.size(), Movie.file) != whole.size()) {
      printf("Movie flush failed.\n");
      return false;
    }
  }
  uint64_t inputLength = InputBytes(Movie.sample_count);
  uint64_t end = uint64_t(Movie.input_offset) + inputLength;
  if (Movie.input_offset < HEADER_SIZE || inputLength > Input.size()) {
    printf("Movie flush failed.\n");
    return false;
  }
  // Cutting drops all that follows the last counted sample. Otherwise the copy only grows, so
  // input of a longer earlier take stays behind the new end.
  if (cut || whole.size() < end) whole.resize(size_t(end), 0);
  EncodeHeader(whole.data());
  memcpy(whole.data() + Movie.input_offset, Input.data(), size_t(inputLength));
  // The handle is closed before the file is replaced and opened anew afterwards, since the old one
  // would go on referring to the replaced file.
  fclose(Movie.file);
  Movie.file = nullptr;
  bool ok = QvlWriteFileSafely(Movie.file_name, whole.data(), whole.size(), false);
  if (!ok) printf("Couldn't write movie header.\n");
  Movie.file = fopen(Movie.file_name, Movie.read_only && Movie.state == MOVIE_PLAYING ? "rb" : "r+b");
  // Leaves the position behind the last counted sample, where the next WriteLastSample appends. A
  // caller that resumes earlier in the input has to seek again.
  if (Movie.file) fseek(Movie.file, long(end), SEEK_SET);
  return ok;
}

void ClearPeripherals();

// Every way of ending a movie passes through here. The state changes last, because Flush picks the
// mode for reopening the file by the state being left, and the branches below test it too.
void SetState(int32_t next) {
  if (next == Movie.state) return;
  if (Movie.state == MOVIE_RECORDING) {
    Movie.open_ended = false;  // the counts are final
    Flush(false);
  }
  if (next == MOVIE_CLOSED) {
    // Only a movie that was recorded may be cut; playback leaves the file be.
    if (Movie.recorded && EmulatorSettings.MovieTruncateAtEnd && Movie.input_offset >= Movie.state_offset)
      if (!Flush(true)) printf("Couldn't truncate file.\n");
    if (Movie.file) fclose(Movie.file);
    Movie.file = nullptr;
    // The ports go back only after the file is finished, as the header written by Flush describes
    // the movie's ports.
    if (Movie.state == MOVIE_PLAYING || Movie.state == MOVIE_RECORDING) RestorePorts();
    if (Movie.state == MOVIE_PLAYING) ClearPeripherals();  // the movie's buttons are not held on
  }
  Movie.state = next;
}

// Applies the sample at InputPosition to the controllers and moves past it. newFrame is false for
// a poll within a frame, which only the mouse call is told. With no whole sample left, nothing
// changes and the last input stays in effect.
void PlayFrameInput(bool newFrame) {
  size_t p = InputPosition;
  uint32_t bps = Movie.bytes_per_sample;
  if (p + bps > Input.size()) return;
  // A sample of one marker byte throughout is a reset: 0xFF soft, 0xFE hard.
  const uint8_t marker = Input[p];
  // The first byte picks the candidate and the loop demands that all others equal it. With 2-byte
  // samples FF FF is a soft reset and FE FE a hard one, while FF FE is ordinary input. A reset
  // sample sets no buttons.
  bool reset = marker == kSoftResetMarker || marker == kHardResetMarker;
  for (uint32_t i = 1; i < bps && reset; i++) reset = Input[p + i] == marker;
  if (reset && bps) {
    InputPosition += bps;
    if (marker == kHardResetMarker)
      QvlReset();
    else
      QvlSoftReset();
    return;
  }
  for (int j = 0; j < 8; j++) {
    uint16_t buttons = 0;
    // A pad outside the mask has no bytes in the sample and is set to no buttons, so the user's
    // own presses cannot leak into playback. For a pad in the mask, the bytes 10 80 give 0x8010.
    if (Movie.controller_mask & (1 << j)) {
      buttons = uint16_t(Input[p] | Input[p + 1] << 8);
      p += 2;
    }
    QvlSetJoypadButtons(j, buttons);
  }
  for (int port = 0; port < 2; port++) {
    // The sizes 5, 6 and 11 must agree with RecordFrameInput and QvlMovieSampleSize, or every
    // later sample would be read from the wrong place. Other port types store nothing.
    switch (Movie.port_type[port]) {
      case 2: QvlSetMouseFrameData(port, &Input[p], !newFrame); p += 5; break;
      case 3: QvlSetSuperscopeFrameData(port, &Input[p]); p += 6; break;
      case 4: QvlSetJustifierFrameData(port, &Input[p]); p += 11; break;
    }
  }
  InputPosition = p;
}

void RecordFrameInput() {
  Reserve(InputPosition + Movie.bytes_per_sample);
  // Taken after Reserve, which may have moved the buffer.
  uint8_t *p = &Input[InputPosition];
  for (int j = 0; j < 8; j++) {
    if (Movie.controller_mask & (1 << j)) {
      uint16_t b = QvlGetJoypadButtons(j);
      *p++ = uint8_t(b);
      *p++ = uint8_t(b >> 8);
    } else {
      // Pads outside the mask are released while recording too, so the game sees the same input
      // now as it will in playback.
      QvlSetJoypadButtons(j, 0);
    }
  }
  for (int port = 0; port < 2; port++) {
    // Sized for the largest of the three records, the justifier's 11 bytes.
    uint8_t record[11] = {};
    switch (Movie.port_type[port]) {
      case 2: QvlGetMouseFrameData(port, record); memcpy(p, record, 5); p += 5; break;
      case 3: QvlGetSuperscopeFrameData(port, record); memcpy(p, record, 6); p += 6; break;
      case 4: QvlGetJustifierFrameData(port, record); memcpy(p, record, 11); p += 11; break;
    }
  }
  InputPosition += Movie.bytes_per_sample;
}

// Appends the sample just put into Input at the file's current position, which must therefore be
// the end of the sample before it. The flush after each sample hands it to the system at once, so
// it survives the program being killed.
void WriteLastSample(const char *error) {
  if (!Movie.file) return;
  const uint8_t *s = &Input[InputPosition - Movie.bytes_per_sample];
  if (fwrite(s, 1, Movie.bytes_per_sample, Movie.file) != Movie.bytes_per_sample || fflush(Movie.file) != 0)
    printf("%s\n", error);
}

// Once a second of play the header's counts are written in place, so that a
// recording that is never closed (the program killed, the machine down)
// keeps what it recorded. Open-ended only when the file ends at the last
// sample: input left past it by an earlier take must not be played.
void KeepHeaderCurrent() {
  // At 60 frames per second the header is renewed on every 60th recorded frame; 50 stands in when
  // the rate is not known.
  const uint32_t period = Memory.FramesPerSecond > 0 ? uint32_t(Memory.FramesPerSecond) : 50;
  if (!Movie.file || ++Movie.frames_since_header < period) return;
  Movie.frames_since_header = 0;
  const long here = ftell(Movie.file);
  struct stat st;
  // The write position, the file's size and the computed end of the input must all agree. With
  // input_offset 4096, 2-byte samples and a count of 60, that is 4096 + 61 * 2 = 4218.
  Movie.open_ended = here >= 0 && fstat(fileno(Movie.file), &st) == 0 && uint64_t(st.st_size) == uint64_t(here) &&
                     uint64_t(here) == Movie.input_offset + InputBytes(Movie.sample_count);
  uint8_t h[HEADER_SIZE];
  EncodeHeader(h);
  bool ok = here >= 0 && fseek(Movie.file, 0, SEEK_SET) == 0 && fwrite(h, 1, HEADER_SIZE, Movie.file) == HEADER_SIZE &&
            fflush(Movie.file) == 0;
  // The position has to return to the end of the input even when the header write failed, or the
  // next sample would land in the wrong part of the file.
  if (here < 0 || fseek(Movie.file, here, SEEK_SET) != 0) ok = false;
  if (!ok) printf("Couldn't write movie header.\n");
}

// Tells whether polls within a frame get samples of their own. Recording and playback must get the
// same answer for a movie, or the samples would drift against the polls. Type 6 counts here
// although it adds no bytes to a sample.
bool PointerPort() {
  for (int p = 0; p < 2; p++) {
    uint8_t t = Movie.port_type[p];
    if (t == 2 || t == 3 || t == 4 || t == 6) return true;
  }
  return false;
}

// Releases all eight pads and resets the pointer devices on both ports, whatever is plugged in.
// The zero record serves the scope, which takes 6 bytes, and the justifier, which takes 11.
void ClearPeripherals() {
  for (int j = 0; j < 8; j++) QvlSetJoypadButtons(j, 0);
  const uint8_t mouse[5] = {0, 0, 0, 0, 1};
  const uint8_t zero[11] = {};
  for (int p = 0; p < 2; p++) {
    QvlSetMouseFrameData(p, mouse, true);
    QvlSetSuperscopeFrameData(p, zero);
    QvlSetJustifierFrameData(p, zero);
  }
}

void ShowMovieMessage(const char *text) { QvlShowMessage(MSG_INFO, 27, text); }

}  // namespace

// Two bytes for each pad in the mask plus the record of each port's device. Mask 0x03 with a mouse
// in one port gives 4 + 5 = 9. Existing files depend on these sizes.
uint32_t QvlMovieSampleSize(uint8_t mask, const uint8_t portType[2]) {
  uint32_t n = 0;
  for (int j = 0; j < 8; j++)
    if (mask & (1 << j)) n += 2;
  for (int p = 0; p < 2; p++) n += portType[p] == 2 ? 5 : portType[p] == 3 ? 6 : portType[p] == 4 ? 11 : 0;
  return n;
}

bool QvlMovieActive() { return Movie.state != MOVIE_CLOSED || MovieStandInActive; }
bool QvlMoviePlaying() { return Movie.state == MOVIE_PLAYING; }
bool QvlMovieIsRecording() { return Movie.state == MOVIE_RECORDING; }
bool QvlMovieIsReadOnly() { return Movie.state != MOVIE_CLOSED && Movie.read_only; }
uint32_t QvlMovieGetFrameCounter() { return Movie.state != MOVIE_CLOSED ? Movie.current_frame : 0; }
uint32_t QvlMovieGetFrame() { return QvlMovieGetFrameCounter(); }
uint32_t QvlMovieFrameTotal() { return Movie.state != MOVIE_CLOSED ? Movie.frame_count : 0; }

// The message is chosen before the flag flips, so it names the new mode. Playback goes on as
// before; the flag decides whether the next loaded state seeks within the movie or starts a new
// take.
void QvlMovieToggleReadOnly() {
  if (Movie.state == MOVIE_CLOSED) return;
  ShowMovieMessage(Movie.read_only ? "Movie is now read+write." : "Movie is now read-only.");
  Movie.read_only = !Movie.read_only;
}

// Why a movie could not be opened, for the message.
enum OpenFailure { NotFound, Unreadable, NotAMovie, UnknownVersion, Damaged, OtherGame };

// On failure `why` holds the reason for the message. A movie already running survives only when
// the file cannot be opened at all; past that point it has been closed.
static int OpenMovie(const char *filename, bool readOnly, OpenFailure &why) {
  // The open movie itself: finish writing it before reading it back.
  if (Movie.state != MOVIE_CLOSED && strcmp(filename, Movie.file_name) == 0) SetState(MOVIE_CLOSED);
  FILE *f = fopen(filename, "r+b");
  if (!f) {
    f = fopen(filename, "rb");
    readOnly = true;
  }
  if (!f) {
    why = errno == ENOENT ? NotFound : Unreadable;
    return FREEZE_FILE_NOT_FOUND;
  }
  // Has to come before DecodeHeader, which overwrites the record that closing still needs for its
  // own header and file name. It also restores the user's ports, so that SavePorts below stores
  // the right ones.
  SetState(MOVIE_CLOSED);
  uint8_t h[HEADER_SIZE];
  size_t got = fread(h, 1, HEADER_SIZE, f);
  int result = DecodeHeader(h, got);
  // A good header leaves Damaged as the reason for whatever fails later, except the check for
  // another game, which sets its own.
  why = result == FREEZE_WRONG_VERSION ? UnknownVersion : result != FREEZE_OK ? NotAMovie : Damaged;
  if (result == FREEZE_OK && Movie.state_offset < HEADER_SIZE + ROM_INFO_SIZE) result = FREEZE_WRONG_FORMAT;
  struct stat st;
  uint64_t fileSize = fstat(fileno(f), &st) == 0 ? uint64_t(st.st_size) : 0;
  // The parts must lie in the order header, ROM information, start state, input, all within the
  // file. The later subtraction fileSize - input_offset relies on it.
  if (result == FREEZE_OK && (Movie.state_offset > fileSize || Movie.input_offset < Movie.state_offset ||
                              Movie.input_offset > fileSize))
    result = FREEZE_WRONG_FORMAT;
  if (result != FREEZE_OK) {
    fclose(f);
    return result;
  }
  uint8_t info[ROM_INFO_SIZE];
  if (fseek(f, long(Movie.state_offset - ROM_INFO_SIZE), SEEK_SET) == 0 && fread(info, 1, ROM_INFO_SIZE, f) == ROM_INFO_SIZE) {
    Movie.rom_crc32 = Get32(info + 3);
    memcpy(Movie.rom_name, info + 7, 23);
    Movie.rom_name[23] = 0;
    // Another game's input would play into this one as nonsense.
    if (Movie.rom_crc32 != Memory.RomCRC32) {
      fclose(f);
      why = OtherGame;
      return FREEZE_WRONG_FORMAT;
    }
  }

  SavePorts();
  EmulatorSettings.MouseMaster = Movie.port_type[0] == 2 || Movie.port_type[1] == 2;
  EmulatorSettings.SuperScopeMaster = Movie.port_type[0] == 3 || Movie.port_type[1] == 3;
  EmulatorSettings.JustifierMaster = Movie.port_type[0] == 4 || Movie.port_type[1] == 4;
  EmulatorSettings.MultiPlayer5Master = Movie.port_type[0] == 5 || Movie.port_type[1] == 5;
  for (int p = 0; p < 2; p++) {
    const int8_t *i = Movie.port_ids[p];
    QvlSetController(p, Movie.port_type[p], i[0], i[1], i[2], i[3]);
  }

  // The stream gets a descriptor of its own, so closing it leaves f open for the input. Both share
  // one file position, which is why the input is reached by an absolute seek later.
  int fd = dup(fileno(f));
  CFileStream *stream = nullptr;
  if (fd >= 0 && lseek(fd, off_t(Movie.state_offset), SEEK_SET) >= 0) stream = QvlOpenFileStreamFd(fd, "rb");
  if (!stream) {
    if (fd >= 0) close(fd);
    fclose(f);
    RestorePorts();
    return FREEZE_FILE_NOT_FOUND;
  }
  // Bit 0 of the options picks the start: a reset with the stored battery RAM, or else a freeze
  // state.
  if (Movie.options & 1) {
    QvlReset();
    ClearPeripherals();
    std::vector<uint8_t> sram(Memory.SramStorageSize, 0);
    int32_t n = stream->Read(sram.data(), uint32_t(sram.size()));
    // A full read is not required: with 512 KB of storage, 131072 bytes are enough and the rest
    // stays zero. A smaller storage must be filled completely. A negative count from a failed read
    // is refused as well.
    if (n < int32_t(kOldSramStart < sram.size() ? kOldSramStart : sram.size())) result = FREEZE_WRONG_FORMAT;
    else if (Memory.SRAM) memcpy(Memory.SRAM, sram.data(), sram.size());
  } else {
    result = QvlReadFreezeState(stream);
  }
  stream->Close();
  if (result != FREEZE_OK) {
    fclose(f);
    RestorePorts();
    return result;
  }

  Movie.bytes_per_sample = QvlMovieSampleSize(Movie.controller_mask, Movie.port_type);
  // Sizes in 64 bits and never beyond what the file holds: a short input
  // keeps the whole samples there are.
  uint64_t available = fileSize - Movie.input_offset;
  uint64_t wanted = InputBytes(Movie.sample_count);
  // Also keeps the divisions below from dividing by zero. At least the sample before the first
  // frame must be there.
  if (Movie.bytes_per_sample == 0 || available < Movie.bytes_per_sample) {
    printf("Failed to read from movie file.\n");
    fclose(f);
    RestorePorts();
    return FREEZE_WRONG_FORMAT;
  }
  if (wanted > available) {
    // With 101 bytes available and 2-byte samples there are 50 whole ones, so the count becomes 49
    // and 100 bytes are read. The odd byte is dropped.
    Movie.sample_count = uint32_t(available / Movie.bytes_per_sample - 1);
    if (Movie.frame_count > Movie.sample_count) Movie.frame_count = Movie.sample_count;
    wanted = InputBytes(Movie.sample_count);
  } else if (Movie.open_ended) {
    // A recording that never closed: its header is up to a second behind
    // the samples, every whole one of which is played.
    uint64_t whole = available / Movie.bytes_per_sample - 1;
    // Keeps the count plus one within 32 bits.
    if (whole > 0xFFFFFFFEu) whole = 0xFFFFFFFEu;
    if (whole > Movie.sample_count) {
      // The samples found beyond the header are added to both counts. A header count of 600 with
      // 650 whole samples in the file gives 649 for sample_count, and frame_count grows by the
      // same 49. Playback ends at whichever count is reached first.
      const uint32_t more = uint32_t(whole) - Movie.sample_count;
      Movie.sample_count += more;
      Movie.frame_count = Movie.frame_count > 0xFFFFFFFEu - more ? 0xFFFFFFFEu : Movie.frame_count + more;
      wanted = InputBytes(Movie.sample_count);
    }
  }
  Input.assign(size_t(wanted), 0);
  if (fseek(f, long(Movie.input_offset), SEEK_SET) != 0 || fread(Input.data(), 1, Input.size(), f) != Input.size()) {
    printf("Failed to read from movie file.\n");
    fclose(f);
    RestorePorts();
    return FREEZE_WRONG_FORMAT;
  }
  Movie.file = f;
  InputPosition = 0;
  // Applies the sample recorded before the first frame; the first QvlMovieUpdate then continues
  // with the second one.
  if (Movie.sample_count && Movie.frame_count) PlayFrameInput(true);
  Movie.read_only = readOnly;
  // Until a new take begins, closing must not cut the file.
  Movie.recorded = false;
  Movie.current_frame = Movie.current_sample = 0;
  snprintf(Movie.file_name, sizeof Movie.file_name, "%s", filename);
  SetState(MOVIE_PLAYING);
  QvlUpdateFrameCounterText(-1);
  ShowMovieMessage("Movie replay");
  return FREEZE_OK;
}

int QvlMovieOpen(const char *filename, bool readOnly) {
  OpenFailure why = Damaged;
  const int result = OpenMovie(filename, readOnly, why);
  if (result == FREEZE_OK) return result;
  // Indexed by OpenFailure, so the texts must keep the order of that enum.
  static const char *const kWhy[] = {"not found",           "cannot be read",       "not a movie",
                                     "of an unknown version", "damaged or cut short", "of another game"};
  static char text[1100];
  snprintf(text, sizeof text, "Movie %s: %s", QvlStateBasename(filename), kWhy[why]);
  QvlShowMessage(MSG_ERROR, 27, text);
  return result;
}

static int CreateMovie(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                       int metadataLength, bool overwrite) {
  // Refused before anything changes, as is an existing file below: a movie that is running keeps
  // running.
  if (controllerMask == 0) return FREEZE_WRONG_FORMAT;
  struct stat st;
  if (!overwrite && stat(filename, &st) == 0) {
    printf("Movie file %s exists; not overwriting it.\n", filename);
    return FREEZE_FILE_NOT_FOUND;
  }
  if (metadataLength < 0 || !metadata) metadataLength = 0;
  if (metadataLength > int(METADATA_MAX)) metadataLength = METADATA_MAX;
  SetState(MOVIE_CLOSED);
  SavePorts();
  TakePortsFromControllers();
  Movie.movie_id = QvlStateClock();
  Movie.rerecord_count = Movie.frame_count = Movie.sample_count = 0;
  Movie.controller_mask = controllerMask;
  Movie.options = options;
  Movie.sync_flags = 0x41;
  Movie.open_ended = true;  // the file ends at its last sample
  Movie.frames_since_header = 0;
  // Ten characters of metadata give 64 + 20 + 30 = 114.
  Movie.state_offset = HEADER_SIZE + 2 * uint32_t(metadataLength) + ROM_INFO_SIZE;
  Movie.rom_crc32 = Memory.RomCRC32;
  memset(Movie.rom_name, 0, sizeof Movie.rom_name);
  strncpy(Movie.rom_name, Memory.RomName, 23);

  // The start: header, metadata, ROM information, the start state (gzip),
  // padding; assembled in a temporary file that replaces the target only
  // when every write went through.
  std::string tmp = std::string(filename) + ".tmp";
  QvlMakeParentDirectory(filename);
  std::vector<uint8_t> prefix(Movie.state_offset, 0);
  // Not known until the compressed start state has been written. The header goes out with 0 for
  // now and is rewritten at the end, while the data is still under the temporary name.
  Movie.input_offset = 0;
  Movie.bytes_per_sample = QvlMovieSampleSize(controllerMask, Movie.port_type);
  EncodeHeader(prefix.data());
  for (int i = 0; i < metadataLength; i++) {
    // Each character becomes a 16-bit little-endian value; its high byte is already zero.
    prefix[HEADER_SIZE + 2 * i] = uint8_t(metadata[i]);
  }
  uint8_t *info = &prefix[Movie.state_offset - ROM_INFO_SIZE];
  Put32(info + 3, Movie.rom_crc32);
  memcpy(info + 7, Movie.rom_name, 23);

  std::vector<uint8_t> start;
  if (options & 1) {
    QvlReset();
    ClearPeripherals();
    if (Memory.SRAM) start.assign(Memory.SRAM, Memory.SRAM + Memory.SramStorageSize);
    else start.assign(Memory.SramStorageSize, 0);
  } else {
    start.resize(QvlFreezeStateSize());
    QvlFreezeToBuffer(start.data(), uint32_t(start.size()));
  }
  FILE *f = fopen(tmp.c_str(), "wb");
  bool ok = f && fwrite(prefix.data(), 1, prefix.size(), f) == prefix.size();
  if (f && fclose(f) != 0) ok = false;
  if (ok) {
    // Appends a gzip stream behind the plain prefix. The first handle has been closed by then, so
    // the prefix is completely in the file.
    gzFile g = gzopen(tmp.c_str(), "ab");
    ok = g && gzwrite(g, start.data(), unsigned(start.size())) == int(start.size());
    if (g && gzclose(g) != Z_OK) ok = false;
  }
  f = ok ? fopen(tmp.c_str(), "r+b") : nullptr;
  ok = ok && f && fseek(f, 0, SEEK_END) == 0;
  long end = ok ? ftell(f) : -1;
  if (end < 0) ok = false;
  // The input starts at a multiple of 16: a file of 1001 bytes gets 7 bytes of padding and the
  // input begins at 1008.
  while (ok && (end % 16) != 0) {
    ok = fputc(0xCC, f) != EOF;
    end++;
  }
  Movie.input_offset = uint32_t(end);
  Input.clear();
  InputPosition = 0;
  Movie.file = nullptr;
  // Records the sample before the first frame. It is not counted, so both counts are still 0 in
  // the header that follows.
  RecordFrameInput();
  if (ok) {
    uint8_t h[HEADER_SIZE];
    EncodeHeader(h);
    ok = fwrite(Input.data(), 1, Movie.bytes_per_sample, f) == Movie.bytes_per_sample && fseek(f, 0, SEEK_SET) == 0 &&
         fwrite(h, 1, HEADER_SIZE, f) == HEADER_SIZE;
  }
  if (f && fclose(f) != 0) ok = false;
  // The name is taken over only now, after the last close succeeded; a failure before this leaves
  // a file of that name as it was.
  if (ok && rename(tmp.c_str(), filename) != 0) ok = false;
  if (!ok) {
    unlink(tmp.c_str());
    printf("Couldn't write movie header.\n");
    RestorePorts();
    return FREEZE_FILE_NOT_FOUND;
  }
  Movie.file = fopen(filename, "r+b");
  if (!Movie.file) {
    RestorePorts();
    return FREEZE_FILE_NOT_FOUND;
  }
  fseek(Movie.file, long(Movie.input_offset + Movie.bytes_per_sample), SEEK_SET);
  Movie.current_frame = Movie.current_sample = 0;
  Movie.read_only = false;
  Movie.recorded = true;
  snprintf(Movie.file_name, sizeof Movie.file_name, "%s", filename);
  Movie.state = MOVIE_RECORDING;
  QvlUpdateFrameCounterText(-1);
  ShowMovieMessage("Movie record");
  return FREEZE_OK;
}

int QvlMovieCreate(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                   int metadataLength) {
  return CreateMovie(filename, controllerMask, options, metadata, metadataLength, false);
}

int QvlMovieCreateReplacing(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                            int metadataLength) {
  return CreateMovie(filename, controllerMask, options, metadata, metadataLength, true);
}

// Called with newFrame set at the start of a frame and with 0 for further polls within it. The
// counter text is made before current_frame advances, so offset 0 shows the frame about to run.
void QvlMovieUpdate(int newFrame) {
  switch (Movie.state) {
    case MOVIE_PLAYING:
      if (Movie.current_frame < Movie.frame_count && Movie.current_sample < Movie.sample_count) {
        if (newFrame) {
          QvlUpdateFrameCounterText(0);
          PlayFrameInput(true);
          Movie.current_sample++;
          Movie.current_frame++;
        } else if (PointerPort()) {
          PlayFrameInput(false);
          Movie.current_sample++;
        }
      } else if (newFrame) {
        // Only between frames: a poll in the middle of a frame would give
        // the rest of the frame the user's ports.
        SetState(MOVIE_CLOSED);
        ShowMovieMessage("Movie end");
      }
      break;
    case MOVIE_RECORDING:
      if (newFrame) {
        QvlUpdateFrameCounterText(0);
        RecordFrameInput();
        // The totals follow the current position, so the first new frame ends the old take. After
        // resuming at frame 100 of 600, frame_count becomes 101.
        Movie.sample_count = ++Movie.current_sample;
        Movie.frame_count = ++Movie.current_frame;
      } else if (PointerPort()) {
        RecordFrameInput();
        Movie.sample_count = ++Movie.current_sample;
      } else {
        break;
      }
      // The sample goes out before the header is renewed, so the header does not count one that
      // has yet to be written.
      WriteLastSample("Error writing control data.");
      if (newFrame) KeepHeaderCurrent();
      break;
    default:
      if (newFrame) QvlUpdateFrameCounterText(0);
  }
}

// Fills a whole sample with the marker, the form PlayFrameInput recognises. It counts as a frame
// and a sample, so playback performs the reset on a frame of its own.
static void RecordResetSample(uint8_t marker) {
  if (Movie.state != MOVIE_RECORDING) return;
  Reserve(InputPosition + Movie.bytes_per_sample);
  memset(&Input[InputPosition], marker, Movie.bytes_per_sample);
  InputPosition += Movie.bytes_per_sample;
  Movie.sample_count = ++Movie.current_sample;
  Movie.frame_count = ++Movie.current_frame;
  WriteLastSample("Failed writing reset data.");
  KeepHeaderCurrent();
}

void QvlMovieRecordReset() { RecordResetSample(kSoftResetMarker); }
void QvlMovieRecordHardReset() { RecordResetSample(kHardResetMarker); }

void QvlMovieStop(int quiet) {
  if (Movie.state == MOVIE_CLOSED) return;
  SetState(MOVIE_CLOSED);
  if (!quiet) ShowMovieMessage("Movie stop");
}

void QvlMovieShutdown() { SetState(MOVIE_CLOSED); }

// Hands the caller a malloc'd buffer to free: five 32-bit values, then the input. With no movie
// open or no memory, neither output is touched. The input reaches to sample_count, not just to the
// current sample: 600 samples of 2 bytes make 20 + 1202 = 1222 bytes.
void QvlMovieWriteStateBlock(uint8_t **data, uint32_t *size) {
  if (Movie.state == MOVIE_CLOSED) return;
  uint64_t inputLength = InputBytes(Movie.sample_count);
  if (inputLength > Input.size()) inputLength = Input.size();
  uint8_t *block = static_cast<uint8_t *>(malloc(size_t(20 + inputLength)));
  if (!block) return;
  Put32(block, Movie.movie_id);
  Put32(block + 4, Movie.current_frame);
  Put32(block + 8, Movie.frame_count);
  Put32(block + 12, Movie.current_sample);
  Put32(block + 16, Movie.sample_count);
  memcpy(block + 20, Input.data(), size_t(inputLength));
  *data = block;
  *size = uint32_t(20 + inputLength);
}

// Resumes the movie at the position held in a loaded state. The refusals below come before any
// change to the movie, so a rejected block leaves it as it was.
int QvlMovieApplyStateBlock(const uint8_t *data, uint32_t size) {
  if (Movie.state == MOVIE_CLOSED) return FREEZE_FILE_NOT_FOUND;
  if (size < 20) return FREEZE_WRONG_FORMAT;
  uint32_t id = Get32(data), frame = Get32(data + 4), frames = Get32(data + 8);
  uint32_t sample = Get32(data + 12), samples = Get32(data + 16);
  uint64_t needed = InputBytes(samples);
  if (frame > frames || sample > samples || 20 + needed > size) return FREEZE_NOT_FROM_MOVIE;
  const uint8_t *input = data + 20;
  // Under this setting a state with another id passes only when its input begins with all of this
  // movie's input, which makes it a continuation of it.
  if (EmulatorSettings.WrongMovieStateProtection && id != Movie.movie_id) {
    if (Movie.frame_count > frames || Movie.sample_count > samples ||
        memcmp(Input.data(), input, size_t(InputBytes(Movie.sample_count))) != 0)
      return FREEZE_NOT_FROM_MOVIE;
  }
  if (Movie.read_only) {
    // Read-only keeps the movie's own input, so both must agree up to and including the sample at
    // the state's position. What the state holds beyond that does not matter.
    if (Movie.frame_count < frame || Movie.sample_count < sample ||
        memcmp(Input.data(), input, size_t(InputBytes(sample))) != 0)
      return FREEZE_INCONSISTENT_MOVIE;
    // Going through SetState writes the final counts to the file before playback takes over.
    if (Movie.state == MOVIE_RECORDING) SetState(MOVIE_PLAYING);
    Movie.current_frame = frame;
    Movie.current_sample = sample;
  } else {
    if (Movie.state == MOVIE_PLAYING) {
      // Playback turns into recording: the file becomes writable.
      if (Movie.file) fclose(Movie.file);
      Movie.file = fopen(Movie.file_name, "r+b");
    }
    // Set directly, since SetState has nothing to finish here and the file was reopened above for
    // writing.
    Movie.state = MOVIE_RECORDING;
    Movie.recorded = true;
    Movie.rerecord_count++;
    Movie.current_frame = frame;
    Movie.frame_count = frames;
    Movie.current_sample = sample;
    Movie.sample_count = samples;
    TakePortsFromControllers();
    // The state's input replaces the movie's entirely, including what lies past the current
    // sample; that part is overwritten as recording goes on.
    Input.assign(input, input + needed);
    // The earlier take's input may lie past this one's until it is
    // overwritten: not open-ended until the header's next update says so.
    Movie.open_ended = false;
    Movie.frames_since_header = 0;
    Flush(false);
    // Flush leaves the position behind all of the input, but recording resumes after the current
    // sample.
    if (Movie.file) fseek(Movie.file, long(Movie.input_offset + InputBytes(Movie.current_sample)), SEEK_SET);
  }
  // Sample 100 at 2 bytes sits at 200. Playing it sets the controllers as they were and moves on
  // to 202, the same place in the input as the file position set above.
  InputPosition = size_t(uint64_t(Movie.current_sample) * Movie.bytes_per_sample);
  PlayFrameInput(true);
  return FREEZE_OK;
}

// At current_frame 100, offset 0 shows 101 (used before the count advances) and -1 shows 100 (used
// after opening or loading). The sum is signed and 64 bits wide, so neither end wraps.
void QvlUpdateFrameCounterText(int offset) {
  if (!EmulatorSettings.DisplayFrameCount) {
    MovieStatusText[0] = 0;
    return;
  }
  int64_t n = int64_t(offset) + 1 + Movie.current_frame;
  if (n < 0) n = 0;
  if (Movie.state == MOVIE_RECORDING)
    snprintf(MovieStatusText, sizeof MovieStatusText, "Recording frame: %lld%s", static_cast<long long>(n),
             EmulatorSettings.MovieNotifyIgnored && !PadRead() ? " (ignored)" : "");
  else if (Movie.state == MOVIE_PLAYING)
    snprintf(MovieStatusText, sizeof MovieStatusText, "Playing frame: %lld / %u", static_cast<long long>(n),
             unsigned(Movie.frame_count));
  else if (EmulatorSettings.NetPlay && QvlNetPlayFrameNumber)
    snprintf(MovieStatusText, sizeof MovieStatusText, "%s frame: %u",
             EmulatorSettings.NetPlayServer ? "Server" : "Client", unsigned(QvlNetPlayFrameNumber() + 1));
}

// Reads a movie's description without opening it for play. The attempt to open for writing only
// finds out whether the file is read-only; nothing is written.
int QvlMovieReadInfo(const char *filename, SMovieInfo *info) {
  FILE *f = fopen(filename, "r+b");
  bool readOnly = false;
  if (!f) {
    f = fopen(filename, "rb");
    readOnly = true;
  }
  if (!f) return FREEZE_FILE_NOT_FOUND;
  // The header reader fills the live record: keep it as it was.
  const SMovieControl saved = Movie;
  uint8_t h[HEADER_SIZE];
  size_t got = fread(h, 1, HEADER_SIZE, f);
  int result = DecodeHeader(h, got);
  const SMovieControl read = Movie;
  // Put back before the result is looked at, so a running movie is undisturbed on failure too.
  Movie = saved;
  if (result != FREEZE_OK) {
    fclose(f);
    return result;
  }
  info->movie_id = read.movie_id;
  info->rerecord_count = read.rerecord_count;
  info->frame_count = read.frame_count;
  info->controller_mask = read.controller_mask;
  info->options = read.options;
  info->sync_flags = read.sync_flags;
  info->read_only = readOnly;
  info->rom_crc32 = 0;
  memset(info->rom_name, 0, sizeof info->rom_name);
  info->metadata.clear();
  // Flag 0x40 says that the ROM information stands between metadata and start state. With it, a
  // state_offset of 114 leaves (114 - 94) / 2 = 10 characters.
  uint32_t base = (read.sync_flags & 0x40) ? HEADER_SIZE + ROM_INFO_SIZE : HEADER_SIZE;
  uint32_t count = read.state_offset > base ? (read.state_offset - base) / 2 : 0;
  if (count > 511) count = 511;
  std::vector<uint8_t> chars(size_t(count) * 2);
  if (count && fseek(f, long(HEADER_SIZE), SEEK_SET) == 0 && fread(chars.data(), 1, chars.size(), f) == chars.size())
    for (uint32_t i = 0; i < count; i++) info->metadata.push_back(uint16_t(chars[2 * i] | chars[2 * i + 1] << 8));
  uint8_t rom[ROM_INFO_SIZE];
  if ((read.sync_flags & 0x40) && read.state_offset >= HEADER_SIZE + ROM_INFO_SIZE &&
      fseek(f, long(read.state_offset - ROM_INFO_SIZE), SEEK_SET) == 0 && fread(rom, 1, ROM_INFO_SIZE, f) == ROM_INFO_SIZE) {
    info->rom_crc32 = Get32(rom + 3);
    memcpy(info->rom_name, rom + 7, 23);
  }
  fclose(f);
  return FREEZE_OK;
}

// Drops the movie without bringing its header up to date or restoring the ports, unlike
// QvlMovieShutdown.
void QvlMovieClear() {
  if (Movie.file) fclose(Movie.file);
  Movie = SMovieControl{};
  Input.clear();
  InputPosition = 0;
}

uint8_t QvlMovieGetControllerMask() { return Movie.controller_mask; }
uint32_t QvlMovieIdentifier() { return Movie.state != MOVIE_CLOSED ? Movie.movie_id : 0; }

void QvlToggleFrameCounterDisplay() {
  EmulatorSettings.DisplayFrameCount = !EmulatorSettings.DisplayFrameCount;
  QvlUpdateFrameCounterText(-1);
  QvlRedisplayIfPaused();
}

void QvlMovieTextAfterLoad() {
  // The loaded state's frame counts as read when the frame before it was.
  uint8_t &flag = PadRead();
  const uint8_t now = flag;
  flag = PadReadLast();
  QvlUpdateFrameCounterText(-1);
  flag = now;
}
