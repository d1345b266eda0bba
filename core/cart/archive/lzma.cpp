// LZMA decoder: range decoder over adaptive 11-bit probabilities, the
// 12-state machine, literals with and without a match byte, matches,
// repeated matches and short repeats. Decodes to a caller-given length.
#include "cart/archive/lzma.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "byteorder.h"

namespace JMA {

// ---- stream classes --------------------------------------------------------

int buffer_in_stream::read(void *buffer, uint32_t size, uint32_t *processed) {
  // Asking for more than is left gives a short count, and at the end a count of 0, still with
  // return value 0. lzma_input takes that count as the end of input.
  uint32_t n = std::min(size, remaining_);
  if (n) memcpy(buffer, data_, n);
  data_ += n;
  remaining_ -= n;
  if (processed) *processed = n;
  return 0;
}

// Reading past the end is not an error here, but it leaves file_ in a failed state, which the
// reader clears before its next extraction.
int file_in_stream::read(void *buffer, uint32_t size, uint32_t *processed) {
  file_.read(static_cast<char *>(buffer), std::streamsize(size));
  std::streamsize got = file_.gcount();
  if (processed) *processed = uint32_t(got < 0 ? 0 : got);
  return 0;
}

// Writes what fits and notes the overflow instead of returning an error. The short count makes
// lzma_window::flush fail, and lzma_decode checks the flag as well.
int buffer_out_stream::write(const void *data, uint32_t size, uint32_t *processed) {
  uint32_t n = size;
  if (n > left_) {
    overflow_ = true;
    n = left_;
  }
  if (n) memcpy(data_, data, n);
  data_ += n;
  left_ -= n;
  written_ += n;
  if (processed) *processed = n;
  return 0;
}

int text_out_stream::write(const void *data, uint32_t size, uint32_t *processed) {
  text_.append(static_cast<const char *>(data), size);
  written_ += size;
  if (processed) *processed = size;
  return 0;
}

// ---- input and window ------------------------------------------------------

void lzma_input::start(in_stream *s) {
  if (block.size() != BLOCK) block.assign(BLOCK, 0);
  stream = s;
  // Equal pointers mean an empty block, so the first byte asked for triggers a refill.
  ptr = end = block.data();
  at_end = false;
  error = LZMA_RESULT_OK;
}

// Once the input has ended, this supplies zeros without end. Truncated data therefore does not
// stop the decoder here; its loop still ends because it is bound to the output length. An error of
// the stream is kept in error, which the decoder polls.
uint8_t lzma_input::refill_byte() {
  if (at_end) return 0;
  uint32_t got = 0;
  int r = stream->read(block.data(), BLOCK, &got);
  if (r != 0) {
    error = r;
    at_end = true;
    return 0;
  }
  if (got == 0 || got > BLOCK) {
    at_end = true;
    return 0;
  }
  ptr = block.data();
  end = ptr + got;
  return *ptr++;
}

void lzma_window::create(uint32_t dictionary_size, uint32_t reserve_size) {
  dictionary = dictionary_size;
  reserve = reserve_size;
  limit = dictionary + reserve;
  // The 273 spare bytes are the longest match (2 + 16 + 255). The decoder compares the position
  // with limit only between symbols, so a match begun at limit - 1 may run that far past it.
  buffer.assign(size_t(dictionary) + 273 + reserve, 0);
  pos = flushed = 0;
}

int lzma_window::flush() {
  uint32_t n = pos - flushed;
  if (n == 0) return LZMA_RESULT_OK;
  uint32_t taken = 0;
  int r = stream->write(buffer.data() + flushed, n, &taken);
  if (r != 0) return r;
  if (taken < n) return LZMA_RESULT_OUTPUT;
  flushed = pos;
  return LZMA_RESULT_OK;
}

// Frees room by sliding the window down by reserve bytes. It is called with pos at or above
// dictionary + reserve, so at least dictionary bytes of history remain in front of the new pos.
// Flushing has to come first, as the move overwrites old output. The two areas can overlap, hence
// memmove.
int lzma_window::flush_and_move() {
  int r = flush();
  if (r != 0) return r;
  memmove(buffer.data(), buffer.data() + reserve, size_t(dictionary) + 273);
  pos -= reserve;
  flushed = pos;
  return LZMA_RESULT_OK;
}

// ---- decoder ---------------------------------------------------------------

namespace {

constexpr uint32_t kTopValue = 1u << 24;
constexpr uint32_t kProbBits = 11;
constexpr uint32_t kProbOne = 1u << kProbBits;
constexpr uint32_t kMoveBits = 5;
constexpr uint32_t kStates = 12;
constexpr uint32_t kPosStatesMax = 16;
constexpr uint32_t kEndPosModelIndex = 14;
constexpr uint32_t kDefinedSlots = 56;
constexpr uint32_t kMatchMinLen = 2;
constexpr uint32_t kLiteralSize = 0x300;

// Lengths 0 to 7 come from low, 8 to 15 from mid and 16 to 271 from high. The trees are indexed
// from 1, so entry 0 of each stays unused.
struct LenCoder {
  uint32_t choice;
  uint32_t choice2;
  uint32_t low[kPosStatesMax][8];
  uint32_t mid[kPosStatesMax][8];
  uint32_t high[256];
};

// Must hold nothing but uint32_t values, since decode resets it as one flat array.
struct Probabilities {
  uint32_t is_match[kStates][kPosStatesMax];
  uint32_t is_rep[kStates];
  uint32_t is_rep_g0[kStates];
  uint32_t is_rep_g1[kStates];
  uint32_t is_rep_g2[kStates];
  uint32_t is_rep0_long[kStates][kPosStatesMax];
  uint32_t slot[4][64];
  uint32_t spec_pos[114];  // the reverse trees of slots 4 to 13, one after another
  uint32_t align[16];
  LenCoder len;
  LenCoder rep_len;
};

// Keeps the input position in locals of its own so that window writes
// (through a byte pointer, which may alias anything) do not force reloads.
struct RangeDecoder {
  uint32_t range;
  uint32_t code;
  const uint8_t *ptr;
  const uint8_t *end;
  lzma_input *in;

  // The refill works on the pointers in lzma_input, so both have to be copied back into the locals
  // afterwards.
  inline uint8_t next() {
    if (ptr != end) return *ptr++;
    in->ptr = ptr;
    uint8_t b = in->refill_byte();
    ptr = in->ptr;
    end = in->end;
    return b;
  }
  // Brings range back to at least 2^24. One byte is enough: the adaptive probabilities stay
  // between 31 and 2017 of 2048, so a decoded bit leaves range above 2^16.
  inline void normalize() {
    if (range < kTopValue) {
      range <<= 8;
      code = (code << 8) | next();
    }
  }
  // Splits range in proportion to p, the chance of a 0 bit out of 2048, and moves p by 1/32 of its
  // distance towards the bit seen. From 1024, a 0 gives 1056 and a 1 gives 992.
  inline uint32_t bit(uint32_t &p) {
    normalize();
    uint32_t bound = (range >> kProbBits) * p;
    if (code < bound) {
      range = bound;
      p += (kProbOne - p) >> kMoveBits;
      return 0;
    }
    range -= bound;
    code -= bound;
    p -= p >> kMoveBits;
    return 1;
  }
  // Reads the highest bit first; m is the tree node and carries a leading 1 that is subtracted at
  // the end. Bits 1, 0, 1 take m through 3, 6 and 13, and 13 - 8 = 5.
  inline uint32_t tree(uint32_t *probs, uint32_t bits) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < bits; i++) m = (m << 1) | bit(probs[m]);
    return m - (1u << bits);
  }
  // The same walk with the lowest bit first: bits 1, 1, 0 give 3.
  inline uint32_t reverse(uint32_t *probs, uint32_t bits) {
    uint32_t m = 1, symbol = 0;
    for (uint32_t i = 0; i < bits; i++) {
      uint32_t b = bit(probs[m]);
      m = (m << 1) | b;
      symbol |= b << i;
    }
    return symbol;
  }
  // Bits without a model: range is simply halved, and no probability is read or changed.
  inline uint32_t direct(uint32_t bits) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < bits; i++) {
      normalize();
      range >>= 1;
      uint32_t b = code >= range ? 1u : 0u;
      if (b) code -= range;
      result = (result << 1) | b;
    }
    return result;
  }
  inline uint32_t length(LenCoder &c, uint32_t pos_state) {
    if (!bit(c.choice)) return tree(c.low[pos_state], 3);
    if (!bit(c.choice2)) return 8 + tree(c.mid[pos_state], 3);
    return 16 + tree(c.high, 8);
  }
};

void ResetProbabilities(uint32_t *p, size_t count) {
  for (size_t i = 0; i < count; i++) p[i] = kProbOne / 2;
}

}  // namespace

// Reads the 5-byte stream header and sizes the window and literal tables; it has to succeed before
// decode. The first byte packs three values: 93 gives lc 3, lp 0 and pb 2. The dictionary size
// that follows is big-endian.
int lzma_decoder::read_properties(in_stream *in, uint64_t expected_length) {
  uint8_t d = 0;
  uint8_t size[4];
  uint32_t got = 0;
  int r = in->read(&d, 1, &got);
  if (r != 0) return r;
  if (got != 1) return LZMA_RESULT_PROPERTIES;
  got = 0;
  r = in->read(size, 4, &got);
  if (r != 0) return r;
  if (got != 4) return LZMA_RESULT_PROPERTIES;
  if (d >= 9 * 5 * 5) return LZMA_RESULT_PROPERTIES;
  uint32_t dict = qvl::LoadBE32(size);
  if (dict > MAX_DICTIONARY) return LZMA_RESULT_PROPERTIES;
  lc = d % 9;
  lp = (d / 9) % 5;
  pb = d / 45;
  dictionary_size = dict;

  // The window never needs to reach further back than the stream's own output.
  uint32_t window_dict = std::max<uint32_t>(dict, 4096);
  // For a dictionary of 8 MiB but 100000 bytes of output, window and reserve both become 100000.
  // The minimum of 1 keeps them from being empty when no output is expected.
  if (expected_length < window_dict) window_dict = uint32_t(std::max<uint64_t>(expected_length, 1));
  if (!have_window_ || window_dict != window_dictionary_) {
    // Output never passes expected_length, so a reserve beyond it is never used.
    uint64_t reserve = std::max<uint32_t>(window_dict, 0x200000);
    if (reserve > expected_length) reserve = std::max<uint64_t>(expected_length, 1);
    window_.create(window_dict, uint32_t(reserve));
    window_dictionary_ = window_dict;
    have_window_ = true;
  }
  literal_.assign(size_t(kLiteralSize) << (lc + lp), kProbOne / 2);
  return LZMA_RESULT_OK;
}

// Decodes exactly *out_size bytes. The input position lives in rc and the window position in pos,
// so pos has to be stored back to window_ before any flush. pos falls when the window slides,
// while produced counts all output.
int lzma_decoder::decode(in_stream *in, out_stream *out, uint64_t in_size, const uint64_t *out_size) {
  (void)in_size;
  if (!out_size || !have_window_) return LZMA_RESULT_PROPERTIES;
  const uint64_t total = *out_size;

  input_.start(in);
  window_.stream = out;
  window_.pos = window_.flushed = 0;

  Probabilities probs;
  ResetProbabilities(reinterpret_cast<uint32_t *>(&probs), sizeof probs / sizeof(uint32_t));
  ResetProbabilities(literal_.data(), literal_.size());

  RangeDecoder rc;
  rc.in = &input_;
  rc.ptr = input_.ptr;
  rc.end = input_.end;
  rc.range = 0xFFFFFFFFu;
  rc.code = 0;
  // Five bytes go through a 32-bit code, so the first is shifted out and the last four remain.
  for (int i = 0; i < 5; i++) rc.code = (rc.code << 8) | rc.next();

  const uint32_t pb_mask = (1u << pb) - 1;
  const uint32_t lp_mask = (1u << lp) - 1;
  const uint32_t lc_shift = 8 - lc;
  const uint32_t dict = window_dictionary_;
  uint8_t *buf = window_.buffer.data();
  const uint32_t limit = window_.limit;
  uint32_t pos = 0;
  uint32_t state = 0;
  uint32_t rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0;
  uint8_t previous = 0;
  uint64_t produced = 0;

  while (produced < total) {
    if (pos >= limit) {
      window_.pos = pos;
      int r = window_.flush_and_move();
      if (r != 0) return r;
      pos = window_.pos;
    }
    // Taken from produced and not from pos, because sliding the window by reserve could change the
    // low bits of pos.
    const uint32_t pos_state = uint32_t(produced) & pb_mask;

    if (!rc.bit(probs.is_match[state][pos_state])) {
      // Picks a table of 0x300 entries by the low lp bits of the position and the top lc bits of
      // the previous byte. With lc 3 and lp 0, a previous byte of 0x41 selects table 2.
      uint32_t *lit = literal_.data() +
                      size_t(kLiteralSize) * (((uint32_t(produced) & lp_mask) << lc) + (uint32_t(previous) >> lc_shift));
      uint32_t symbol = 1;
      // States from 7 up mean that a match came last. The byte at the same distance then serves as
      // a prediction, with its own probabilities, until the first differing bit; the plain loop
      // below decodes the rest.
      if (state >= 7) {
        uint32_t match_byte = buf[pos - rep0 - 1];
        do {
          uint32_t match_bit = (match_byte >> 7) & 1;
          match_byte <<= 1;
          uint32_t b = rc.bit(lit[0x100 + (match_bit << 8) + symbol]);
          symbol = (symbol << 1) | b;
          if (match_bit != b) break;
        } while (symbol < 0x100);
      }
      while (symbol < 0x100) symbol = (symbol << 1) | rc.bit(lit[symbol]);
      previous = uint8_t(symbol);
      buf[pos++] = previous;
      produced++;
      // Each literal leads back towards state 0 and out of the match states: 7 becomes 4, then 1,
      // then 0.
      state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
    } else {
      uint32_t len;
      if (!rc.bit(probs.is_rep[state])) {
        len = rc.length(probs.len, pos_state);
        state = state < 7 ? 7 : 10;
        // Uses the length before kMatchMinLen is added, so matches of 5 bytes or more share one
        // tree.
        uint32_t len_state = std::min<uint32_t>(len, 3);
        uint32_t slot = rc.tree(probs.slot[len_state], 6);
        uint32_t dist;
        if (slot < 4) {
          dist = slot;
        } else if (slot >= kDefinedSlots) {
          return LZMA_RESULT_DATA;  // beyond the defined slots, the end marker included
        } else {
          // Slot 10 has 4 extra bits on a base of 32, covering 32 to 47. Slot 20 has 9 on a base
          // of 1024: 5 direct bits, then 4 modelled ones.
          uint32_t bits = (slot >> 1) - 1;
          dist = (2 | (slot & 1)) << bits;
          if (slot < kEndPosModelIndex) {
            // Shifts the index so that the trees lie without gaps: slot 13 has base 96, starts at
            // 96 - 13 - 1 + 1 = 83 and ends at 113, the last entry.
            dist += rc.reverse(probs.spec_pos + dist - slot - 1, bits);
          } else {
            dist += rc.direct(bits - 4) << 4;
            dist += rc.reverse(probs.align, 4);
          }
        }
        rep3 = rep2;
        rep2 = rep1;
        rep1 = rep0;
        rep0 = dist;
      } else {
        if (!rc.bit(probs.is_rep_g0[state])) {
          if (!rc.bit(probs.is_rep0_long[state][pos_state])) {
            // Short repeat: one byte from rep0 + 1 back.
            if (rep0 >= produced || rep0 >= dict) return LZMA_RESULT_DATA;
            state = state < 7 ? 9 : 11;
            previous = buf[pos - rep0 - 1];
            buf[pos++] = previous;
            produced++;
            if (input_.error) return input_.error;
            continue;
          }
        } else {
          // Reuses an older distance and moves it to the front; those that were ahead of it each
          // slip back one place.
          uint32_t dist;
          if (!rc.bit(probs.is_rep_g1[state])) {
            dist = rep1;
          } else {
            if (!rc.bit(probs.is_rep_g2[state])) {
              dist = rep2;
            } else {
              dist = rep3;
              rep3 = rep2;
            }
            rep2 = rep1;
          }
          rep1 = rep0;
          rep0 = dist;
        }
        len = rc.length(probs.rep_len, pos_state);
        state = state < 7 ? 8 : 11;
      }
      // rep0 is the distance minus one. Without this check the copy could read in front of the
      // first output byte or beyond the history kept.
      if (rep0 >= produced || rep0 >= dict) return LZMA_RESULT_DATA;
      len += kMatchMinLen;
      // A last match running past the wanted length is cut, so produced never exceeds total.
      if (uint64_t(len) > total - produced) len = uint32_t(total - produced);
      uint8_t *dst = buf + pos;
      const uint8_t *src = dst - rep0 - 1;
      // Has to go forward byte by byte, since source and target may overlap: with rep0 at 0 the
      // last byte is repeated len times.
      for (uint32_t i = 0; i < len; i++) dst[i] = src[i];
      pos += len;
      produced += len;
      previous = buf[pos - 1];
    }
    if (input_.error) return input_.error;
  }
  window_.pos = pos;
  return window_.flush();
}

// Turns any exception, such as a failed allocation or one from the output stream, into a result
// code, so callers have to test only the return value.
int lzma_decode_code(in_stream &in, out_stream &out, uint32_t expected_length) {
  try {
    lzma_decoder decoder;
    int r = decoder.read_properties(&in, expected_length);
    if (r != 0) return r;
    uint64_t size = expected_length;
    return decoder.decode(&in, &out, 0, &size);
  } catch (...) {
    return LZMA_RESULT_OUTPUT;
  }
}

bool lzma_decode(in_stream &in, uint32_t compressed_length, out_stream &out, uint32_t expected_length) {
  (void)compressed_length;
  if (lzma_decode_code(in, out, expected_length) != LZMA_RESULT_OK) return false;
  // Success also needs the stream to have taken exactly the expected number of bytes.
  return out.written() == expected_length && !out.overflow();
}

bool lzma_decode_buffer(const uint8_t *compressed, uint32_t length, uint8_t *destination,
                        uint32_t expected_length) {
  buffer_in_stream in(compressed, length);
  buffer_out_stream out(destination, expected_length);
  return lzma_decode(in, length, out, expected_length);
}

}  // namespace JMA
