// Saving and loading whole freeze states: files, quick slots, the "oops"
// state, memory buffers.
#pragma once
#include <cstdint>
#include <vector>
#include "state/freeze_format.h"

void QvlWriteFreezeState(CStream *stream);
// A result code; on any failure the running machine is left untouched.
int QvlReadFreezeState(CStream *stream);
bool QvlFreezeGame(const char *filename);
bool QvlUnfreezeGame(const char *filename);
// Whether the file a freeze name stands for is there (loaded or not).
bool QvlFreezeFileExists(const char *name);
uint32_t QvlFreezeStateSize();
// 0 when the state did not fit; written: the bytes the state took.
int QvlFreezeToBuffer(uint8_t *buffer, uint32_t size, uint32_t *written = nullptr);
int QvlUnfreezeFromBuffer(const uint8_t *buffer, uint32_t size);
void QvlReportFreezeError(int code, const char *name);
// Only the picture of a freeze state (RGB 5-6-5, width x height).
int QvlReadFreezeScreenshot(CStream *stream, std::vector<uint16_t> *image, uint32_t *width, uint32_t *height);
bool QvlLoadFreezeScreenshot(const char *filename, std::vector<uint16_t> *image, uint32_t *width, uint32_t *height);
