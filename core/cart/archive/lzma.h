// LZMA decoding for JMA archives: a raw stream (five-byte property record,
// then range-coder data, no size field, no end marker needed) decoded to a
// length the caller knows, and the small stream classes that feed it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace JMA {

// Result codes of the decoder; 0 is success.
enum {
  LZMA_RESULT_OK = 0,
  LZMA_RESULT_PROPERTIES = -1,  // short or rejected property record, no output size
  LZMA_RESULT_OUTPUT = -3,      // the output took fewer bytes than offered
  LZMA_RESULT_DATA = -5,        // a distance reaching before the data, an unknown slot
};

class in_stream {
 public:
  virtual int read(void *buffer, uint32_t size, uint32_t *processed) = 0;
  virtual ~in_stream() {}
};

class out_stream {
 public:
  virtual bool overflow() = 0;
  virtual uint32_t written() = 0;
  virtual int write(const void *data, uint32_t size, uint32_t *processed) = 0;
  virtual ~out_stream() {}
};

class buffer_in_stream : public in_stream {
 public:
  buffer_in_stream(const uint8_t *data, uint32_t size) : data_(data), remaining_(size) {}
  int read(void *buffer, uint32_t size, uint32_t *processed) override;

 private:
  const uint8_t *data_;
  uint32_t remaining_;
};

class file_in_stream : public in_stream {
 public:
  explicit file_in_stream(std::istream &file) : file_(file) {}
  int read(void *buffer, uint32_t size, uint32_t *processed) override;

 private:
  std::istream &file_;
};

class buffer_out_stream : public out_stream {
 public:
  buffer_out_stream(uint8_t *data, uint32_t capacity) : data_(data), left_(capacity) {}
  bool overflow() override { return overflow_; }
  uint32_t written() override { return written_; }
  int write(const void *data, uint32_t size, uint32_t *processed) override;

 private:
  uint8_t *data_;
  uint32_t left_;
  bool overflow_ = false;
  uint32_t written_ = 0;
};

class text_out_stream : public out_stream {
 public:
  explicit text_out_stream(std::string &text) : text_(text) {}
  bool overflow() override { return false; }
  uint32_t written() override { return written_; }
  int write(const void *data, uint32_t size, uint32_t *processed) override;

 private:
  std::string &text_;
  uint32_t written_ = 0;
};

// Input in blocks of 1 MiB; past the end of the stream every byte is 0.
struct lzma_input {
  static constexpr uint32_t BLOCK = 0x100000;
  std::vector<uint8_t> block;
  in_stream *stream = nullptr;
  const uint8_t *ptr = nullptr;
  const uint8_t *end = nullptr;
  bool at_end = false;
  int error = LZMA_RESULT_OK;

  void start(in_stream *s);
  uint8_t refill_byte();
  inline uint8_t byte() { return ptr != end ? *ptr++ : refill_byte(); }
};

// Output window: dictionary + 273 + reserve bytes; when the write position
// reaches dictionary + reserve the pending bytes go to the output and the
// last dictionary + 273 bytes move to the front.
struct lzma_window {
  std::vector<uint8_t> buffer;
  uint32_t dictionary = 0;
  uint32_t reserve = 0;
  uint32_t limit = 0;
  uint32_t pos = 0;
  uint32_t flushed = 0;
  out_stream *stream = nullptr;

  void create(uint32_t dictionary_size, uint32_t reserve_size);
  int flush();
  int flush_and_move();
};

class lzma_decoder {
 public:
  static constexpr uint32_t MAX_DICTIONARY = 0x10000000;

  // Reads and checks the five-byte property record; the dictionary size is
  // most significant byte first. expected_length bounds the window: no
  // distance can reach further back than the bytes a stream will produce.
  int read_properties(in_stream *in, uint64_t expected_length);
  // Decodes until *out_size bytes have been produced.
  int decode(in_stream *in, out_stream *out, uint64_t in_size, const uint64_t *out_size);

  uint32_t lc = 0, lp = 0, pb = 0;
  uint32_t dictionary_size = 0;

 private:
  lzma_input input_;
  lzma_window window_;
  std::vector<uint32_t> literal_;
  uint32_t window_dictionary_ = 0;
  bool have_window_ = false;
};

// Decodes one stream from in's current position to exactly expected_length
// bytes; true when that succeeded and the output kept every byte.
bool lzma_decode(in_stream &in, uint32_t compressed_length, out_stream &out, uint32_t expected_length);
bool lzma_decode_buffer(const uint8_t *compressed, uint32_t length, uint8_t *destination,
                        uint32_t expected_length);
// Same, returning the decoder's result code (for tests and diagnostics).
int lzma_decode_code(in_stream &in, out_stream &out, uint32_t expected_length);

}  // namespace JMA
