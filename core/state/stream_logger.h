// Raw video and sound data logged to numbered files for later processing.
#pragma once
#include <cstddef>
#include <cstdint>

void QvlLogStreamsOpen();
void QvlLogStreamsClose();
void QvlLogVideoFrame(const void *pixels, uint32_t countPerRow, uint32_t rows, uint32_t elementSize, uint32_t pitch);
void QvlLogAudio(const void *data, size_t bytes);
// True while the files are open (the frame limit closes them).
bool QvlLogStreamsActive();
