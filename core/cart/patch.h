// ROM patches: IPS (with run-length records and truncation), UPS and BPS
// (both checked with CRC-32), and the search for the patches of an image.
// A patch that fails leaves the image and its byte count as they were.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CStream;

// Largest image a patch may produce (the ROM area without a copier header).
constexpr uint32_t QVL_PATCH_MAX_IMAGE = 0xC00000;
// Largest patch file read into memory; far above what a 12 MB image can need.
constexpr uint32_t QVL_PATCH_MAX_FILE = 0x10000000;

// Stream forms on the ROM area of Memory. IPS: the stream is positioned after
// "PATCH"; headerOffset is 512 when a copier header was removed, else 0.
bool QvlApplyIPSPatch(CStream *stream, int32_t headerOffset, uint32_t &romSize);
bool QvlApplyUPSPatch(CStream *stream, uint32_t &romSize);
bool QvlApplyBPSPatch(CStream *stream, uint32_t &romSize);
// The rest of a stream, at most QVL_PATCH_MAX_FILE bytes; false on a read
// error, a longer stream or a failed allocation.
bool QvlReadWholeStream(CStream *stream, std::vector<uint8_t> &out);

// The same on memory: image has room for capacity bytes, size of them in use
// (size <= capacity); nothing past the room is touched and no result grows
// beyond min(capacity, QVL_PATCH_MAX_IMAGE) bytes.
// The IPS bytes start after "PATCH". These set PatchKind on success.
bool QvlApplyIPSBuffer(const uint8_t *patch, size_t length, int32_t headerOffset, uint8_t *image,
                       uint32_t capacity, uint32_t &size);
bool QvlApplyUPSBuffer(const uint8_t *patch, size_t length, uint8_t *image, uint32_t capacity,
                       uint32_t &size);
bool QvlApplyBPSBuffer(const uint8_t *patch, size_t length, uint8_t *image, uint32_t capacity,
                       uint32_t &size);

#ifdef QVL_HAVE_MINIZIP
#include <unzip.h>
// Opens the first member (from the first with restart, else after the
// current one) whose name ends in "." + ending, letter case ignored, and is
// longer than the ending; 0 when one was opened.
int QvlFindZipPatch(unzFile file, const char *ending, int restart, bool report);
#endif
