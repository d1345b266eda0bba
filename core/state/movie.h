// Movies: controller input recorded frame by frame from a start state, and
// played back into the controllers.
#pragma once
#include <cstdint>
#include <vector>

int QvlMovieOpen(const char *filename, bool readOnly);
// Refuses (-3) to replace an existing file; the metadata characters are
// stored as 16-bit characters.
int QvlMovieCreate(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                   int metadataLength);
// The same, replacing an existing file (the user chose to overwrite it).
int QvlMovieCreateReplacing(const char *filename, uint8_t controllerMask, uint8_t options, const char *metadata,
                            int metadataLength);
void QvlMovieUpdate(int newFrame);
void QvlMovieStop(int quiet);
void QvlMovieShutdown();
// Reset samples while recording: the soft reset, and the full reset
// (power cycle), which playback repeats as a full reset.
void QvlMovieRecordReset();
void QvlMovieRecordHardReset();
bool QvlMovieActive();
bool QvlMoviePlaying();
bool QvlMovieIsRecording();
bool QvlMovieIsReadOnly();
uint32_t QvlMovieGetFrameCounter();
uint32_t QvlMovieGetFrame();  // the same
uint32_t QvlMovieFrameTotal();
void QvlMovieToggleReadOnly();
// The "MID" payload of a freeze state (malloc'ed; untouched when closed).
void QvlMovieWriteStateBlock(uint8_t **data, uint32_t *size);
int QvlMovieApplyStateBlock(const uint8_t *data, uint32_t size);
void QvlUpdateFrameCounterText(int offset);
// The network session's frame count, from the network client; weak: a program
// without network play has none.
uint32_t QvlNetPlayFrameNumber() __attribute__((weak));
// The frame-counter text after a freeze state with movie input was loaded.
void QvlMovieTextAfterLoad();
// Samples of a movie: bytes per sample for a mask and the two port types.
uint32_t QvlMovieSampleSize(uint8_t mask, const uint8_t portType[2]);

// What a movie file holds, read without opening the movie.
struct SMovieInfo {
  uint32_t movie_id, rerecord_count, frame_count;
  uint8_t controller_mask, options, sync_flags;
  std::vector<uint16_t> metadata;  // at most 511 characters
  uint32_t rom_crc32;
  char rom_name[24];
  bool read_only;  // the file cannot be opened for update
};
int QvlMovieReadInfo(const char *filename, SMovieInfo *info);
void QvlMovieClear();
uint8_t QvlMovieGetControllerMask();
uint32_t QvlMovieIdentifier();
void QvlToggleFrameCounterDisplay();
