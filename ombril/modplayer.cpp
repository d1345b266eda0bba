// Ombril's ProTracker player: row and tick processing of a module, sent to
// the AHI mixer through the channel primitives (a tick 50 times a second).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "modtables.h"
#include "ombril_mod.h"
#include "../platform/ahi.h"

// Plays a parsed module one tick per PlayMOD call and turns its rows and effects into frequency,
// volume and sound requests for the mixer. A row starts in UpdateNote, which loads the channel
// state from the cells and handles the effects that act once; the ticks before the next row go to
// UpdateEffect for slides, vibrato, arpeggio and timed notes. The tick counter is a single global,
// not part of the module. It starts at 6, so at speed 6 the first call counts to 7 and plays a row
// at once.
uint8_t esModTick = 6;

namespace {
[[noreturn]] void Fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  exit(1);
}
}  // namespace

// ------------------------------------------------------------ channel primitives

float esModPeriodToFrequency(uint16_t period) {
  if (period == 0) return 0.0f;
  // Period 428 gives 7093789 / 856, about 8287 Hz.
  const float f = 7093789.0f / (float(period) * 2.0f);
  // The cap keeps the value within the 16 bits esModSetFrequency casts it to; it takes hold at
  // periods of 54 and below.
  return f > 65535.0f ? 65535.0f : f;
}

void esModSetFrequency(ModModule *mod, int channel, uint16_t period) {
  if (mod->audio && period > 0) QvlAhiSetFreq(mod->audio, channel, uint16_t(esModPeriodToFrequency(period)));
}

void esModSetVolume(ModModule *mod, int channel, int volume) {
  // Channels 0 and 3 to one side, 1 and 2 to the other.
  const int32_t pan = (channel == 0 || channel == 3) ? 0x10000 : 0;
  // The module's full volume of 64 becomes 65536, which is 1.0 in AHI's 16.16 fixed point.
  if (mod->audio) QvlAhiSetVol(mod->audio, channel, volume * 1024, pan);
}

void esModPlaySample(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  const ModSample &s = mod->samples[c.sampleIndex];
  // An offset at or past the end starts nothing, which also covers empty samples and keeps the
  // length below from wrapping.
  if (c.sampleOffset >= s.length || !mod->audio) return;
  QvlAhiSetSound(mod->audio, channel, c.sampleIndex, c.sampleOffset, s.length - c.sampleOffset, true);
  QvlAhiSetSound(mod->audio, channel, AHI_NOSOUND, 0, 0, false);
  // The loader doubles word counts, so loop lengths are even: 0 and 2 mean no loop, and 4 is the
  // shortest that repeats.
  if (s.loopLength >= 3) QvlAhiSetSound(mod->audio, channel, c.sampleIndex, s.loopStart, s.loopLength, false);
}

namespace {
// The waveform's value at a position (-32..31): sine, ramp or square. The
// sign of the position gives the direction, so the swing goes both ways.
int Wave(uint8_t form, int8_t pos) {
  // Masking with 31 sends both halves of the swing through the same indices: -32 reads entry 0 and
  // -5 reads entry 27. Form 3 falls to the sine, and bit 2 of the form is ignored here.
  switch (form & 3) {
    case 1: return (pos & 31) * 8;
    case 2: return 255;
    default: return kModSine[pos & 31];
  }
}

void Advance(int8_t &pos, uint8_t speed) {
  int p = pos + speed;
  // Position 30 with speed 4 gives 34, which wraps to -30. One subtraction is enough because
  // speeds come from a nibble and stay at 15 or less.
  if (p > 31) p -= 64;
  pos = int8_t(p);
}

void VolumeSlide(ModModule *mod, int ch, uint8_t param) {
  ModChannel &c = mod->chan[ch];
  int v = c.volume;
  // Both nibbles count if both are set: 0x52 raises the volume by 5 and lowers it by 2, and the
  // clamp sees only the sum.
  if (param > 15) v += param >> 4;
  if (param & 15) v -= param & 15;
  c.volume = int8_t(std::clamp(v, 0, 64));
  esModSetVolume(mod, ch, c.volume);
}
}  // namespace

void esModVibrato(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  const int delta = (Wave(c.waveControl, c.vibratoPos) * c.vibratoDepth) >> 7;
  // The swing goes only to the mixer; c.period keeps the plain note, so the pitch doesn't drift
  // from tick to tick.
  const int period = c.vibratoPos < 0 ? c.period - delta : c.period + delta;
  esModSetFrequency(mod, channel, uint16_t(std::max(period, 1)));
  Advance(c.vibratoPos, c.vibratoSpeed);
}

void esModTremolo(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  // The high nibble of waveControl holds the tremolo's waveform, the low one the vibrato's.
  const int delta = (Wave(uint8_t(c.waveControl >> 4), c.tremoloPos) * c.tremoloDepth) >> 6;
  const int v = c.tremoloPos < 0 ? c.volume - delta : c.volume + delta;
  esModSetVolume(mod, channel, std::clamp(v, 0, 64));
  Advance(c.tremoloPos, c.tremoloSpeed);
}

void esModTonePortamento(ModModule *mod, int channel) {
  ModChannel &c = mod->chan[channel];
  if (c.period < c.portaTarget) {
    // The sum is taken as int and stopped at the target, so a large speed can't step over it and
    // swing back and forth.
    c.period = uint16_t(std::min<int>(c.period + c.portaSpeed, c.portaTarget));
  } else if (c.period > c.portaTarget) {
    c.period = uint16_t(std::max<int>(c.period - c.portaSpeed, c.portaTarget));
  }
  esModSetFrequency(mod, channel, c.period);
}

namespace {
// The period a number of semitones above the channel's note, in the table
// row of its sample's finetune.
uint16_t Semitones(const ModModule *mod, const ModChannel &c, int steps) {
  const uint16_t *row = kModPeriods[mod->samples[c.sampleIndex].finetune & 15];
  // Periods fall as notes rise, so the search stops at the first entry not above the channel's
  // period. Steps past the last note stay on it: entry 30 plus 12 gives 35.
  int n = 0;
  while (n < 35 && row[n] > c.period) ++n;
  return row[std::min(n + steps, 35)];
}
}  // namespace

void UpdateNote(ModModule *mod, ModCell *cells) {
  if (!mod || !cells) Fail("UpdateNote() failed");
  bool order_moved = false;
  for (int ch = 0; ch < 4; ++ch) {
    ModChannel &c = mod->chan[ch];
    const ModCell &cell = cells[ch];
    const uint8_t x = cell.param >> 4, y = cell.param & 15;
    const bool delay = cell.effect == 14 && x == 0xD;
    // An offset lasts for one row, so a retrigger or a delayed note on a later row starts from the
    // sample's beginning.
    c.sampleOffset = 0;
    if (cell.sample) {
      // The loader caps sample numbers at 31, which keeps this index within the 31 samples. 0
      // means the channel keeps the sample it had.
      c.sampleIndex = uint8_t(cell.sample - 1);
      if (!delay) c.volume = int8_t(std::min<int>(mod->samples[c.sampleIndex].volume, 64));
    }
    const ModSample &s = mod->samples[c.sampleIndex];
    if (cell.noteValid) {
      // Bit 2 of each nibble in waveControl lets the waveform run on across notes instead of
      // restarting.
      if (!(c.waveControl & 0x04)) c.vibratoPos = 0;
      if (!(c.waveControl & 0x40)) c.tremoloPos = 0;
      // Effects 3 and 5 slide towards the new note, so the old period has to stay as their
      // starting point.
      if (cell.effect != 3 && cell.effect != 5) c.period = kModPeriods[s.finetune & 15][cell.noteIndex];
    }
    switch (cell.effect) {
      case 3:
        if (cell.param) c.portaSpeed = cell.param;
        if (cell.noteValid) c.portaTarget = cell.period;
        break;
      case 5:
        if (cell.noteValid) c.portaTarget = cell.period;
        break;
      case 4:
        if (x) c.vibratoSpeed = x;
        if (y) c.vibratoDepth = y;
        break;
      case 7:
        if (x) c.tremoloSpeed = x;
        if (y) c.tremoloDepth = y;
        break;
      case 8: c.panning = cell.param; break;
      case 9: c.sampleOffset = std::min<uint32_t>(uint32_t(cell.param) * 256u, s.length); break;
      case 11:
        mod->orderPos = cell.param < mod->songLength ? cell.param : 0;
        // PlayMOD adds one to the row after this function returns, so -1 lands on row 0.
        mod->row = -1;
        order_moved = true;
        break;
      case 12: c.volume = int8_t(std::min<int>(cell.param, 64)); break;
      case 13: {
        // The parameter is read as two decimal digits: 0x12 means row 12, stored as 11 for the
        // same increment. Targets of 0 or above 63 start at row 0.
        const int target = x * 10 + y;
        mod->row = int16_t(target >= 1 && target <= 63 ? target - 1 : -1);
        // With a jump or another break earlier in the row, only the row changes, so the order
        // doesn't move twice.
        if (!order_moved) {
          mod->orderPos = uint8_t(mod->orderPos + 1 >= mod->songLength ? 0 : mod->orderPos + 1);
          order_moved = true;
        }
        break;
      }
      case 14:
        switch (x) {
          case 1: c.period = uint16_t(c.period - y); break;
          case 2: c.period = uint16_t(c.period + y); break;
          case 4: c.waveControl = uint8_t((c.waveControl & 0xF0) | y); break;
          case 5: mod->samples[c.sampleIndex].finetune = y; break;
          case 6:
            if (y == 0) {
              c.loopRow = uint8_t(mod->row);
            } else if (c.loopCount == 0) {
              c.loopCount = y;
              mod->row = int16_t(c.loopRow - 1);
            } else if (--c.loopCount != 0) {
              mod->row = int16_t(c.loopRow - 1);
            }
            break;
          case 7: c.waveControl = uint8_t((c.waveControl & 0x0F) | (y << 4)); break;
          case 8: c.panning = y; break;
          case 0xA: c.volume = int8_t(std::min(c.volume + y, 64)); break;
          case 0xB: c.volume = int8_t(std::max(c.volume - y, 0)); break;
          case 0xE: mod->patternDelay = y; break;
          default: break;
        }
        break;
      case 15:
        if (cell.param <= 31) mod->speed = cell.param;
        break;
      default: break;
    }
    // Volume, pitch and sound of the old note carry on until UpdateEffect reaches tick y.
    if (delay) continue;  // EDy starts this channel at tick y
    if (cell.effect != 7) esModSetVolume(mod, ch, c.volume);
    if (c.period > 0) esModSetFrequency(mod, ch, c.period);
    if (cell.noteValid && cell.effect != 3 && cell.effect != 5) esModPlaySample(mod, ch);
  }
}

void UpdateEffect(ModModule *mod, ModCell *cells, uint8_t tick) {
  if (!mod || !cells) Fail("UpdateEffect() failed");
  for (int ch = 0; ch < 4; ++ch) {
    ModChannel &c = mod->chan[ch];
    const ModCell &cell = cells[ch];
    const uint8_t x = cell.param >> 4, y = cell.param & 15;
    switch (cell.effect) {
      case 0:
        if (cell.param) {
          // Parameter 0x47 gives +4, +7, 0, +4 and +7 semitones on ticks 1 to 5.
          const int step = tick % 3 == 1 ? x : tick % 3 == 2 ? y : 0;
          esModSetFrequency(mod, ch, step ? Semitones(mod, c, step) : c.period);
        }
        break;
      case 1:
        // Signed arithmetic lets the difference go below zero before the limit applies; an
        // unsigned one would wrap to a high period.
        c.period = uint16_t(std::max(int(c.period) - cell.param, 113));
        esModSetFrequency(mod, ch, c.period);
        break;
      case 2:
        c.period = uint16_t(std::min(int(c.period) + cell.param, 856));
        esModSetFrequency(mod, ch, c.period);
        break;
      case 3: esModTonePortamento(mod, ch); break;
      case 5:
        esModTonePortamento(mod, ch);
        VolumeSlide(mod, ch, cell.param);
        break;
      case 4: esModVibrato(mod, ch); break;
      case 6:
        esModVibrato(mod, ch);
        VolumeSlide(mod, ch, cell.param);
        break;
      case 7: esModTremolo(mod, ch); break;
      case 10: VolumeSlide(mod, ch, cell.param); break;
      case 14:
        // E92 at speed 6 restarts the sample on ticks 2 and 4; the test for 0 must come before the
        // modulo.
        if (x == 9 && y != 0 && tick % y == 0) {
          esModPlaySample(mod, ch);
        } else if (x == 0xC && tick == y) {
          c.volume = 0;
          esModSetVolume(mod, ch, 0);
        } else if (x == 0xD && tick == y) {
          if (cell.sample) c.volume = int8_t(std::min<int>(mod->samples[c.sampleIndex].volume, 64));
          esModSetVolume(mod, ch, c.volume);
          esModSetFrequency(mod, ch, c.period);
          if (cell.noteValid) esModPlaySample(mod, ch);
        }
        break;
      default: break;
    }
  }
}

void PlayMOD(ModModule *mod) {
  if (!mod) Fail("PlayMOD() failed");
  if (!mod->playing) return;
  ++esModTick;
  mod->currentPattern = mod->orders[mod->orderPos];
  ModCell *pattern = mod->patterns[mod->currentPattern];
  if (esModTick < mod->speed) {
    // In straight play the row has already been stepped on, so the one now sounding lies four
    // cells per row behind it.
    if (mod->row >= 1) UpdateEffect(mod, pattern + (mod->row - 1) * 4, esModTick);
    return;
  }
  // A delay of 2 holds the row for two more tick rounds, in which UpdateEffect still runs but
  // UpdateNote doesn't.
  if (mod->patternDelay) {
    --mod->patternDelay;
  } else {
    UpdateNote(mod, pattern + mod->row * 4);
    ++mod->row;
  }
  esModTick = 0;
  if (mod->row > 63) {
    ++mod->orderPos;
    if (mod->orderPos < mod->songLength) {
      mod->currentPattern = mod->orders[mod->orderPos];
      mod->row = 0;
    } else {
      mod->orderPos = 0;  // stays a valid index while stopped
      mod->playing = 0;
    }
  }
}

