// JMA archive reader and the loader's entry that picks the ROM member.
#include "cart/archive/jma.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "cart/archive/lzma.h"
#include "byteorder.h"
#include "cart/cartridge.h"

namespace JMA {

namespace {

const uint8_t kMagic[5] = {0x4A, 0x4D, 0x41, 0x00, 0x4E};

// Holds the CRC of each single byte value, worked out bit by bit with the reflected polynomial, so
// that crc32 can take a whole byte per step.
struct CrcTable {
  uint32_t entry[256];
  CrcTable() {
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t c = i;
      for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entry[i] = c;
    }
  }
};
const CrcTable kCrcTable;

}  // namespace

// The value is inverted on entry and again on exit, so calls can be chained: passing the result
// for one block as crc for the next gives the CRC of both joined. With length 0 the two inversions
// cancel and crc comes back unchanged.
uint32_t crc32(const uint8_t *data, size_t length, uint32_t crc) {
  crc = ~crc;
  for (size_t i = 0; i < length; i++) crc = kCrcTable.entry[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

const char *jma_error_text(int code) {
  switch (code) {
    case JMA_NO_CREATE: return "JMA could not be created";
    case JMA_BAD_ALLOC: return "Memory for JMA could not be allocated";
    case JMA_NO_OPEN: return "JMA could not be opened";
    case JMA_BAD_FILE: return "Invalid/Corrupt JMA";
    case JMA_UNSUPPORTED_VERSION: return "JMA version not supported";
    case JMA_COMPRESS_FAILED: return "JMA compression failed";
    case JMA_DECOMPRESS_FAILED: return "JMA decompression failed";
    case JMA_FILE_NOT_FOUND: return "File not found in JMA";
    default: return "Unknown error";
  }
}

// Allocation failures surface as the reader's own code so callers see one error type.
#define JMA_CATCH_ALLOC                 \
  catch (const std::bad_alloc &) {      \
    throw JMA_BAD_ALLOC;                \
  }                                     \
  catch (const std::length_error &) {   \
    throw JMA_BAD_ALLOC;                \
  }

// Reads the 10-byte header (5 signature bytes, a version byte, a 32-bit chunk size) and then the
// member table, so a constructed reader has its members and total_ ready. Failures are thrown as
// jma_errors values. A chunk size of 0 means one solid stream.
jma_reader::jma_reader(const char *path) {
  if (!path) throw JMA_NO_OPEN;
  file_.open(path, std::ios::in | std::ios::binary);
  if (!file_.is_open()) throw JMA_NO_OPEN;
  file_.seekg(0, std::ios::end);
  std::streamoff end = file_.tellg();
  file_.seekg(0, std::ios::beg);
  if (end < 0) throw JMA_BAD_FILE;
  file_size_ = uint64_t(end);

  uint8_t header[10];
  file_.read(reinterpret_cast<char *>(header), 5);
  if (file_.gcount() != 5 || memcmp(header, kMagic, 5) != 0) throw JMA_BAD_FILE;
  file_.read(reinterpret_cast<char *>(header + 5), 5);
  if (file_.gcount() != 5) throw JMA_BAD_FILE;
  if (header[5] > 1) throw JMA_UNSUPPORTED_VERSION;
  chunk_size_ = qvl::LoadBE32(header + 6);
  try {
    read_member_table();
  }
  JMA_CATCH_ALLOC
}

jma_reader::~jma_reader() {
  if (file_.is_open()) file_.close();
}

uint32_t jma_reader::read_be32() {
  uint8_t b[4];
  read_exact(b, 4);
  return qvl::LoadBE32(b);
}

// Throws JMA_BAD_FILE on a short read, so callers never go on with a partly filled buffer.
void jma_reader::read_exact(uint8_t *buffer, uint32_t count) {
  file_.read(reinterpret_cast<char *>(buffer), std::streamsize(count));
  if (uint64_t(file_.gcount()) != count) throw JMA_BAD_FILE;
}

// The table is found from the end of the file: the last 4 bytes give its stored length s, and the
// table lies directly before them.
void jma_reader::read_member_table() {
  if (file_size_ < 14) throw JMA_BAD_FILE;
  file_.seekg(std::streamoff(file_size_ - 4), std::ios::beg);
  uint32_t s = read_be32();
  // Checked before the seek and the allocation below, so that a bogus s can neither make the
  // offset wrap below zero nor request a huge block.
  if (uint64_t(s) >= file_size_ - 10) throw JMA_BAD_FILE;
  file_.seekg(std::streamoff(file_size_ - 4 - s), std::ios::beg);

  std::vector<uint8_t> block(s);
  if (s) read_exact(block.data(), s);
  // The zero is an unambiguous marker, because a plain table begins with a member name and
  // parse_entries refuses empty names.
  if (s > 0 && block[0] == 0) {
    // Compressed: 0, the decompressed length D, then an LZMA stream.
    if (s < 5) throw JMA_BAD_FILE;
    uint32_t d = qvl::LoadBE32(block.data() + 1);
    if (d > MAX_TABLE_BYTES) throw JMA_BAD_FILE;
    std::string text;
    text_out_stream out(text);
    buffer_in_stream in(block.data() + 5, s - 5);
    if (!lzma_decode(in, s - 5, out, d) || text.size() != d) throw JMA_DECOMPRESS_FAILED;
    // The local text may go away afterwards, since parse_entries copies the names and comments
    // into strings of their own.
    parse_entries(reinterpret_cast<const uint8_t *>(text.data()), d);
  } else {
    parse_entries(block.data(), s);
  }

  // Summed in 64 bits and refused above 32. The extraction code relies on this: its 32-bit
  // offsets, being partial sums of the sizes, cannot wrap.
  uint64_t total = 0;
  for (const jma_member &m : members) total += m.size;
  if (total > 0xFFFFFFFFu) throw JMA_BAD_FILE;
  total_ = uint32_t(total);
}

// An entry is a name and a comment, each ended by a zero byte, then 12 bytes of fields: n + c + 14
// bytes in all. A 5-letter name with an empty comment takes 19. The shortest valid entry has 15
// bytes, so a rest of 14 or fewer ends the loop and is ignored.
void jma_reader::parse_entries(const uint8_t *block, uint32_t count) {
  const uint8_t *p = block;
  while (count > 14) {
    // Name and comment must end inside what is left of the table.
    const uint8_t *name_end = static_cast<const uint8_t *>(memchr(p, 0, count));
    if (!name_end) throw JMA_BAD_FILE;
    uint32_t n = uint32_t(name_end - p);
    if (n == 0) throw JMA_BAD_FILE;
    uint32_t left = count - n - 1;
    const uint8_t *comment = name_end + 1;
    const uint8_t *comment_end = static_cast<const uint8_t *>(memchr(comment, 0, left));
    if (!comment_end) throw JMA_BAD_FILE;
    uint32_t c = uint32_t(comment_end - comment);
    // Makes sure the 12 field bytes are present before they are loaded. The sum is 64-bit so that
    // it cannot wrap.
    if (uint64_t(n) + c + 14 > count) throw JMA_BAD_FILE;
    const uint8_t *fields = comment_end + 1;
    jma_member m;
    m.name.assign(reinterpret_cast<const char *>(p), n);
    m.comment.assign(reinterpret_cast<const char *>(comment), c);
    m.size = qvl::LoadBE32(fields);
    m.crc32 = qvl::LoadBE32(fields + 4);
    m.date = qvl::LoadBE16(fields + 8);
    m.time = qvl::LoadBE16(fields + 10);
    members.push_back(std::move(m));
    p = fields + 12;
    count -= n + c + 14;
  }
}

std::vector<jma_member_info> jma_reader::list_members() const {
  std::vector<jma_member_info> list;
  try {
    for (const jma_member &m : members) {
      jma_member_info info;
      info.name = m.name;
      info.comment = m.comment;
      info.size = m.size;
      info.crc32 = m.crc32;
      std::tm t;
      memset(&t, 0, sizeof t);
      t.tm_mday = m.date & 31;
      t.tm_mon = ((m.date >> 5) & 15) - 1;
      t.tm_year = (m.date >> 9) + 80;
      // Time packs hours, minutes and half seconds into 5, 6 and 5 bits: 0x6B2F gives 13, 25 and
      // 15, thus 13:25:30. The date above is packed alike, with years counted from 1980.
      t.tm_sec = (m.time & 31) * 2;
      t.tm_min = (m.time >> 5) & 63;
      t.tm_hour = m.time >> 11;
      // Lets mktime decide whether daylight saving applied; it reads the fields as local time.
      t.tm_isdst = -1;
      info.time = std::mktime(&t);
      list.push_back(std::move(info));
    }
  }
  JMA_CATCH_ALLOC
  return list;
}

// Reads one stored chunk (length, bytes, CRC-32) at the file position and
// decodes it to exactly expected bytes at destination.
void jma_reader::decode_chunk(uint32_t expected, uint8_t *destination) {
  uint32_t length = read_be32();
  std::streamoff here = file_.tellg();
  // Checked against the file size before the buffer is sized, so a damaged length cannot cause a
  // giant allocation. The extra 4 bytes are the CRC behind the data.
  if (here < 0 || uint64_t(here) + length + 4 > file_size_) throw JMA_BAD_FILE;
  chunk_buffer.assign(length, 0);
  if (length) read_exact(chunk_buffer.data(), length);
  uint32_t stored = read_be32();
  // The CRC covers the compressed bytes, so damage is caught before the decoder sees them.
  if (crc32(chunk_buffer.data(), length) != stored) {
    chunk_buffer.clear();
    chunk_buffer.shrink_to_fit();
    throw JMA_BAD_FILE;
  }
  bool ok = lzma_decode_buffer(chunk_buffer.data(), length, destination, expected);
  chunk_buffer.clear();
  chunk_buffer.shrink_to_fit();
  if (!ok) throw JMA_DECOMPRESS_FAILED;
}

// Decodes all members back to back into destination and returns one pointer per member, in table
// order. The pointers, also kept in each member's data field, are valid only as long as the
// caller's buffer. An empty member gets the same address as the one after it.
std::vector<uint8_t *> jma_reader::extract_all(uint8_t *destination) {
  if (!file_.is_open()) throw JMA_NO_OPEN;
  std::vector<uint8_t *> pointers;
  try {
    // An earlier read may have hit the end of the file and left the stream failed; seeks and reads
    // would then fail too.
    file_.clear();
    file_.seekg(10, std::ios::beg);
    destination_ = destination;
    if (chunk_size_ != 0) {
      uint32_t remaining = total_;
      while (remaining > 0) {
        // The last chunk holds only the rest: with chunks of 65536 and a total of 100000, the
        // second decodes to 34464 bytes.
        uint32_t expected = std::min(chunk_size_, remaining);
        decode_chunk(expected, destination + (total_ - remaining));
        remaining -= expected;
      }
    } else {
      uint32_t compressed = read_be32();
      file_in_stream in(file_);
      buffer_out_stream out(destination, total_);
      if (!lzma_decode(in, compressed, out, total_)) throw JMA_DECOMPRESS_FAILED;
    }
    uint32_t offset = 0;
    for (jma_member &m : members) {
      m.data = destination + offset;
      pointers.push_back(m.data);
      offset += m.size;
    }
  }
  JMA_CATCH_ALLOC
  return pointers;
}

// The first member with this name wins; later duplicates can be reached only through
// extract_member_at.
void jma_reader::extract_member(const std::string &name, uint8_t *destination) {
  if (!file_.is_open()) throw JMA_NO_OPEN;
  for (size_t i = 0; i < members.size(); i++) {
    if (members[i].name.size() == name.size() && members[i].name == name) {
      extract_member_at(i, destination);
      return;
    }
  }
  throw JMA_FILE_NOT_FOUND;
}

// Members have no start of their own in the file, so the position comes from adding up the sizes
// before this one. A solid archive is decoded whole into a temporary buffer; a chunked one decodes
// only the chunks that the member touches. An empty member is reported as not found.
void jma_reader::extract_member_at(size_t index, uint8_t *destination) {
  if (!file_.is_open()) throw JMA_NO_OPEN;
  if (index >= members.size()) throw JMA_FILE_NOT_FOUND;
  const uint32_t size = members[index].size;
  if (size == 0) throw JMA_FILE_NOT_FOUND;
  uint32_t offset = 0;
  for (size_t i = 0; i < index; i++) offset += members[i].size;

  // With one member the total equals its size, so destination can take the output directly.
  if (members.size() == 1) {
    extract_all(destination);
    return;
  }
  try {
    if (chunk_size_ == 0) {
      std::vector<uint8_t> whole(total_);
      extract_all(whole.data());
      memcpy(destination, whole.data() + offset, size);
      // The pointers of that extraction pointed into the buffer just released.
      for (jma_member &m : members) m.data = nullptr;
      return;
    }

    file_.clear();
    file_.seekg(10, std::ios::beg);
    uint32_t chunk = offset / chunk_size_;
    for (uint32_t k = 0; k < chunk; k++) {
      uint32_t length = read_be32();
      std::streamoff here = file_.tellg();
      if (here < 0 || uint64_t(here) + length + 4 > file_size_) throw JMA_BAD_FILE;
      // Steps over the data and its 4-byte CRC without reading them.
      file_.seekg(std::streamoff(length) + 4, std::ios::cur);
    }
    // With chunks of 65536, a member at offset 100000 of size 50000 starts in chunk 1 at 34464.
    // That chunk yields 31072 bytes and chunk 2 the other 18928, read from its start because
    // within is then 0.
    uint32_t within = offset % chunk_size_;
    uint32_t copied = 0;
    std::vector<uint8_t> decoded;
    while (copied < size) {
      uint64_t start = uint64_t(chunk) * chunk_size_;
      uint32_t chunk_length = uint32_t(std::min<uint64_t>(chunk_size_, total_ - start));
      decoded.resize(chunk_length);
      decode_chunk(chunk_length, decoded.data());
      uint32_t n = std::min(chunk_length - within, size - copied);
      memcpy(destination + copied, decoded.data() + within, n);
      copied += n;
      within = 0;
      chunk++;
    }
  }
  JMA_CATCH_ALLOC
}

}  // namespace JMA

// Extracts the largest member that fits QVL_MAX_IMAGE_BYTES and returns its size; on equal sizes
// the first one wins. Returns 0 if none qualifies or anything fails, and after a failure dest may
// already be partly written.
uint32_t QvlLoadRomFromJma(const char *path, uint8_t *dest) {
  try {
    JMA::jma_reader reader(path);
    std::vector<JMA::jma_member_info> list = reader.list_members();
    uint32_t best = 0;
    size_t choice = 0;
    for (size_t i = 0; i < list.size(); i++) {
      if (list[i].size <= QVL_MAX_IMAGE_BYTES && list[i].size > best) {
        best = list[i].size;
        choice = i;
      }
    }
    // By position, so a duplicate name never brings in a larger member.
    if (best > 0) reader.extract_member_at(choice, dest);
    return best;
  } catch (JMA::jma_errors) {
    return 0;
  } catch (const std::exception &) {
    return 0;
  }
}
