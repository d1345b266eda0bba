// LZMA streams decoded to a length the input names. Input: three bytes of
// expected length (little-endian, at most 1 MiB), a mode byte, then the
// stream (property record first). Modes: 0 a buffer of exactly that length,
// 1 a text sink, 2 a buffer half as long (the decoder must stop at its end).
#include <string>

#include "cart/archive/lzma.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 4) return 0;
  const uint32_t expected = (data[0] | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16)) & 0xFFFFF;
  const uint8_t mode = data[3] % 3;
  const uint8_t *stream = data + 4;
  const uint32_t length = uint32_t(size - 4);
  JMA::buffer_in_stream in(stream, length);
  if (mode == 1) {
    std::string text;
    JMA::text_out_stream out(text);
    bool ok = JMA::lzma_decode(in, length, out, expected);
    FUZZ_CHECK(!ok || text.size() == expected);
    FUZZ_CHECK(text.size() <= expected);
  } else {
    const uint32_t capacity = mode == 0 ? expected : expected / 2;
    std::vector<uint8_t> dest(capacity);
    JMA::buffer_out_stream out(dest.data(), capacity);
    bool ok = JMA::lzma_decode(in, length, out, expected);
    FUZZ_CHECK(out.written() <= capacity);
    FUZZ_CHECK(!ok || (mode == 0 && out.written() == expected) || expected == 0);
  }
  return 0;
}
