// The sound DSP: eight BRR voices with envelopes, noise, pitch modulation and
// the echo unit with its FIR filter, run clock by clock. 32 clocks make one
// stereo output frame, pushed into the main output ring.
#pragma once
#include <cstddef>
#include <cstdint>

struct SoundResampler;
class CSoundDsp;

typedef void (*DspKeyOnHook)(CSoundDsp *dsp);

// The snapshot walk hands every field to a copy routine: `bytes` holds the
// field little-endian, `size` bytes long. A writer appends them at *pos, a
// reader fills them from *pos; both advance *pos.
typedef void (*DspCopyRoutine)(uint8_t **pos, uint8_t *bytes, int size);
void DspStateWriter(uint8_t **pos, uint8_t *bytes, int size);
void DspStateReader(uint8_t **pos, uint8_t *bytes, int size);

// Size of the DSP's part of the "SND" block.
enum { DSP_STATE_SIZE = 642 };

enum { ENV_RELEASE = 0, ENV_ATTACK = 1, ENV_DECAY = 2, ENV_SUSTAIN = 3 };

struct DspVoice {
  int16_t Buffer[24];   // 12 decoded samples, stored twice in a row
  uint8_t BufferPos;    // 0, 4 or 8: where the next four samples go
  uint16_t InterpPos;   // 0-0x7FFF
  uint16_t BrrAddress;
  uint8_t BrrOffset;    // 1, 3, 5, 7; 9 at the block's end
  uint8_t *Regs;        // this voice's 16 working registers
  uint8_t Bit;          // 1 << index
  uint8_t KeyOnDelay;   // 0-5
  uint8_t EnvMode;      // ENV_*
  uint16_t Envelope;    // 0-0x7FF
  int16_t HiddenEnv;    // last value before clamping
  uint8_t EnvxValue;    // Envelope >> 4
  uint8_t Index;
};

class CSoundDsp {
 public:
  uint16_t VoiceMask;  // bit n: voice n reaches the left channel, bit n+8 the right
  uint8_t DumpRequested;
  DspKeyOnHook KeyOnHook;
  SoundResampler *Output;  // main ring; null: frames are dropped
  uint8_t Regs[128];       // working registers

  int32_t EchoHist[16][2];  // 8 stereo entries, stored twice in a row
  uint8_t EchoHistPos;      // 0-7: the entry before the oldest
  uint8_t EchoHistLive;     // bit n: entry n holds a sample other than 0 (kept from EchoHist)

  uint8_t EveryOther;
  uint8_t KeyOn;
  uint16_t Noise;  // 15-bit shift register
  uint16_t Counter;  // rate counter 0-30719
  uint16_t EchoOffset;
  uint16_t EchoLength;
  uint8_t Phase;  // next clock to run, 0-31
  uint8_t NewKeyOn;
  uint8_t EndxBuf, EnvxBuf, OutxBuf;
  uint8_t QuietHeld;  // the last run took the quiet path and no register was written since (not stored)

  uint8_t PitchModBits, NoiseBits, EchoBits, DirPage, KeyOffBits;
  uint16_t NextBrrAddress;
  uint8_t Adsr1Latch, BrrHeader, BrrByte, SourceLatch, EchoPage, EchoControl;
  uint16_t DirEntryAddress;
  uint16_t Pitch;
  int16_t OutputLatch;
  uint8_t LoopedBits;
  uint16_t EchoPointer;
  int16_t MainSum[2];  // after clock 26/27: the output frame
  int16_t EchoSum[2];
  int16_t EchoInput[2];

  DspVoice Voices[8];

  uint8_t *Ram;  // the sound CPU's 64 KB; set by the coupling before the first Power
  uint8_t Visible[128];  // what the sound CPU reads at $F3
  uint8_t EchoBuffer[65536];  // used instead of sound RAM with the SeparateEchoBuffer setting

  CSoundDsp();

  // Runs `clocks` (> 0) clocks from the current phase.
  void Run(int32_t clocks);
  uint8_t ReadRegister(uint8_t address) const { return Visible[address & 0x7F]; }
  void WriteRegister(uint8_t address, uint8_t value);

  void Power();
  void SoftReset();

  // Walks the snapshot fields in their stored order. end bounds the bytes a
  // reader may skip over (extension bytes). A read validates what it took.
  void CopyState(uint8_t **pos, DspCopyRoutine copy, const uint8_t *end);
};

extern CSoundDsp SoundDsp;

// The console DSP's Gaussian interpolation table, 512 entries.
extern const int16_t DspGaussTable[512];
// Kernels of the cubic (514 entries in 1/2048) and sinc (256 rows of 8 taps
// in 1/16384) interpolation methods.
extern int16_t DspCubicTable[514];
extern int16_t DspSincTable[256][8];

// Sound dumps (.spc, 66048 bytes).
enum { SPC_FILE_SIZE = 66048 };
// Fills image with the dump of the current state. Reads no register with a
// side effect: the timer outputs stay as they are.
void QvlBuildSpcImage(uint8_t *image);
bool QvlWriteSpcFile(const char *filename);
// The DSP's key-on hook: writes the next free numbered dump.
void QvlDumpSpcOnKeyOn(CSoundDsp *dsp);
