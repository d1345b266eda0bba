// Movies: controller input recorded frame by frame from a start state, and
// played back into the controllers.
#pragma once
#include <cstdint>

int QvlMovieOpen(const char *filename, bool readOnly);
// Refuses (-3) to replace an existing file unless overwrite is set.
int QvlMovieCreate(const char *filename, uint8_t controllerMask, uint8_t options, const wchar_t *metadata,
                   int metadataLength, bool overwrite = false);
void QvlMovieUpdate(int newFrame);
void QvlMovieStop(int quiet);
void QvlMovieShutdown();
void QvlMovieRecordReset();
bool QvlMovieActive();
bool QvlMoviePlaying();
bool QvlMovieIsRecording();
bool QvlMovieIsReadOnly();
uint32_t QvlMovieGetFrameCounter();
uint32_t QvlMovieFrameTotal();
void QvlMovieToggleReadOnly();
// The "MID" payload of a freeze state (malloc'ed; untouched when closed).
void QvlMovieWriteStateBlock(uint8_t **data, uint32_t *size);
int QvlMovieApplyStateBlock(const uint8_t *data, uint32_t size);
void QvlUpdateFrameCounterText(int offset);
// Samples of a movie: bytes per sample for a mask and the two port types.
uint32_t QvlMovieSampleSize(uint8_t mask, const uint8_t portType[2]);
