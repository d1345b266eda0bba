// JMA archive reader: named members whose data are LZMA-compressed either as
// one solid stream or as CRC-checked chunks of a fixed decompressed size.
// Every integer of the archive is stored most significant byte first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace JMA {

enum jma_errors {
  JMA_NO_CREATE = 0,
  JMA_BAD_ALLOC = 1,
  JMA_NO_OPEN = 2,
  JMA_BAD_FILE = 3,
  JMA_UNSUPPORTED_VERSION = 4,
  JMA_COMPRESS_FAILED = 5,
  JMA_DECOMPRESS_FAILED = 6,
  JMA_FILE_NOT_FOUND = 7,
};

const char *jma_error_text(int code);

// CRC-32 as zip and zlib compute it; crc is the running value (0 to start).
uint32_t crc32(const uint8_t *data, size_t length, uint32_t crc = 0);

struct jma_member {
  std::string name;
  std::string comment;
  uint32_t size = 0;
  uint32_t crc32 = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint8_t *data = nullptr;  // inside the destination of the last extract_all
};

struct jma_member_info {
  std::string name;
  std::string comment;
  uint32_t size = 0;
  uint32_t crc32 = 0;
  std::time_t time = 0;
};

class jma_reader {
 public:
  // Largest decompressed member table accepted; entries take 15 bytes or more.
  static constexpr uint32_t MAX_TABLE_BYTES = 0x1000000;

  explicit jma_reader(const char *path);
  ~jma_reader();
  jma_reader(const jma_reader &) = delete;
  jma_reader &operator=(const jma_reader &) = delete;

  std::vector<jma_member_info> list_members() const;
  // destination needs room for the member's size.
  void extract_member(const std::string &name, uint8_t *destination);
  // The same for the member at a table position (names need not be unique).
  void extract_member_at(size_t index, uint8_t *destination);
  // destination needs room for total_size() bytes.
  std::vector<uint8_t *> extract_all(uint8_t *destination);
  uint32_t total_size() const { return total_; }
  uint32_t chunk_size() const { return chunk_size_; }
  const std::vector<jma_member> &member_list() const { return members; }

 private:
  void read_member_table();
  void parse_entries(const uint8_t *block, uint32_t count);
  uint32_t read_be32();
  void read_exact(uint8_t *buffer, uint32_t count);
  void decode_chunk(uint32_t expected, uint8_t *destination);

  std::ifstream file_;
  uint64_t file_size_ = 0;
  std::vector<jma_member> members;
  uint32_t chunk_size_ = 0;
  uint32_t total_ = 0;
  uint8_t *destination_ = nullptr;
  std::vector<uint8_t> chunk_buffer;
};

}  // namespace JMA
