// The coprocessors' freeze-state blocks: their layouts, record round trips,
// and whole-machine states of an MSU-1 game and of the Seta chips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apu/resampler.h"
#include "cart/stream.h"
#include "chips/bsx.h"
#include "chips/msu1.h"
#include "chips/obc1.h"
#include "chips/seta.h"
#include "state/freeze.h"
#include "state/freeze_registry.h"
#include "state_fixture.h"

namespace {

// Checks the freeze blocks of the coprocessors at two levels. Find fetches a block's description
// from the registry, and RoundTrip sends that block's record through a memory stream and back,
// returning the payload so that byte offsets can be checked as well. The fixture tests save and
// load the whole machine through a buffer and compare how it goes on. Records, settings and the
// MSU-1 ring are globals shared by all of these tests, so the order of setting, saving, clearing
// and loading matters.
const FreezeBlock *Find(const char *name) {
  for (const FreezeBlock &b : QvlFreezeBlocks())
    if (b.name && strcmp(b.name, name) == 0) return &b;
  return nullptr;
}

// Writes the block of a record, clears the record's saved bytes, reads it back.
std::vector<uint8_t> RoundTrip(const FreezeBlock &b, size_t savedBytes) {
  std::vector<uint8_t> file(4096);
  CMemoryStream *out = new CMemoryStream(file.data(), uint32_t(file.size()));
  WriteRecordBlock(out, b.name, b.record, b.fields, b.field_count);
  const int32_t written = out->Tell();
  delete out;  // the buffer is ours
  // Cleared between writing and reading, so a value that is right afterwards can only have come
  // from the block.
  memset(b.record, 0, savedBytes);
  const uint32_t length = QvlFreezePayloadLength(b.fields, b.field_count, FREEZE_VERSION);
  std::vector<uint8_t> payload(length);
  // The reader sees just the bytes written, not the whole 4096-byte buffer, so the zeros behind
  // the block cannot pass for payload.
  CMemoryStream *in = new CMemoryStream(static_cast<const uint8_t *>(file.data()), uint32_t(written));
  EXPECT_EQ(ReadBlock(in, b.name, payload.data(), length), FREEZE_OK) << b.name;
  delete in;
  ApplyRecordCopy(b.record, b.fields, b.field_count, payload.data(), length, FREEZE_VERSION);
  return payload;
}

TEST(ChipStateBlocks, Layouts) {
  struct Case {
    const char *name;
    uint32_t length;
  };
  for (const Case &c : {Case{"ST0", 35}, Case{"OBC", 6}, Case{"BSX", 147}, Case{"MSU", 27}}) {
    const FreezeBlock *b = Find(c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(QvlFreezePayloadLength(b->fields, b->field_count, FREEZE_VERSION), c.length) << c.name;
  }
  // For format version 8 none of the MSU fields count, so the same list that gives 27 bytes at the
  // current version gives 0.
  EXPECT_EQ(QvlFreezePayloadLength(Find("MSU")->fields, Find("MSU")->field_count, 8), 0u);
  for (const char *raw : {"CX4", "OBM"}) {
    ASSERT_NE(Find(raw), nullptr) << raw;
    EXPECT_EQ(Find(raw)->raw_size, 8192u) << raw;
  }
}

TEST(ChipStateBlocks, RecordsRoundTrip) {
  SBSXState &x = BSXState;
  x.dirty = 1;
  x.bootup = 1;
  x.flash_command = 0x1234A7D0;
  x.out_index = 7;
  // The two arrays get different values, 0x85 against 5 at index 5, so that a mix-up between them
  // would show.
  for (int i = 0; i < 16; i++) x.MMC[i] = uint8_t(0x80 | i), x.prevMMC[i] = uint8_t(i);
  x.PPU[8] = 0x23;
  x.test2192[22] = 0x99;
  // Clears only the members in front of flash_status_once; that one and those behind it keep their
  // values through the round trip.
  std::vector<uint8_t> p = RoundTrip(*Find("BSX"), offsetof(SBSXState, flash_status_once));
  EXPECT_EQ(x.dirty, 1);
  EXPECT_EQ(x.bootup, 1);
  EXPECT_EQ(x.flash_command, 0x1234A7D0u);
  EXPECT_EQ(x.out_index, 7);
  EXPECT_EQ(x.MMC[5], 0x85);
  EXPECT_EQ(x.prevMMC[15], 15);
  EXPECT_EQ(x.PPU[8], 0x23);
  EXPECT_EQ(x.test2192[22], 0x99);
  EXPECT_EQ(p[6], 0x12);  // big-endian, at the layout's offsets
  EXPECT_EQ(p[9], 0xD0);
  EXPECT_EQ(p[18], 7);
  EXPECT_EQ(p[51 + 8], 0x23);
  EXPECT_EQ(p[83 + 5], 0x85);
  EXPECT_EQ(p[99 + 5], 5);
  EXPECT_EQ(p[115 + 22], 0x99);

  MSU1State = SMSU1State{0x30, 0x01020304, 0x01020310, 7, 7, 0xFFFFFFFF, 200, 0, 0x1008, 0x88};
  p = RoundTrip(*Find("MSU"), sizeof MSU1State);
  EXPECT_EQ(MSU1State.MSU1_STATUS, 0x30);
  EXPECT_EQ(MSU1State.MSU1_DATA_SEEK, 0x01020304u);
  EXPECT_EQ(MSU1State.MSU1_DATA_POS, 0x01020310u);
  EXPECT_EQ(MSU1State.MSU1_TRACK_SEEK, 7);
  EXPECT_EQ(MSU1State.MSU1_CURRENT_TRACK, 7);
  EXPECT_EQ(MSU1State.MSU1_RESUME_TRACK, 0xFFFFFFFFu);
  EXPECT_EQ(MSU1State.MSU1_VOLUME, 200);
  EXPECT_EQ(MSU1State.MSU1_AUDIO_POS, 0x1008u);
  EXPECT_EQ(MSU1State.MSU1_RESUME_POS, 0x88u);
  // The audio position takes bytes 19 to 22, high byte first: 0x1008 is stored as 00 00 10 08. The
  // four bytes of the resume position follow and end the block at 27.
  EXPECT_EQ(p[19], 0x00);
  EXPECT_EQ(p[21], 0x10);
  EXPECT_EQ(p[22], 0x08);

  for (int i = 0; i < 16; i++) ST010State.input_params[i] = uint8_t(i);
  ST010State.op_reg = 5;
  ST010State.execute = 0x01;
  ST010State.control_enable = 1;
  const SST010State st0 = ST010State;
  RoundTrip(*Find("ST0"), sizeof ST010State);
  // Compares the whole struct, so a member that is set above but absent from the block's field
  // list would fail here.
  EXPECT_EQ(memcmp(&ST010State, &st0, sizeof st0), 0);

  OBC1State = SOBC1State{42, 0x1C00, 4};
  p = RoundTrip(*Find("OBC"), sizeof OBC1State);
  EXPECT_EQ(OBC1State.address, 42);
  EXPECT_EQ(OBC1State.basePtr, 0x1C00);
  EXPECT_EQ(OBC1State.shift, 4);
  EXPECT_EQ(p[2], 0x1C);
  // Each refused record has one bad field: entry 200 is above the highest, 127, and 0x1234 is
  // neither of the two table bases. The accepted one pairs entry 5 with shift 6, though selecting
  // entry 5 gives shift 2, so the check does not compare the two.
  SOBC1State bad{200, 0x1C00, 4};
  EXPECT_FALSE(Find("OBC")->check(&bad, FREEZE_VERSION));
  bad = SOBC1State{5, 0x1234, 4};
  EXPECT_FALSE(Find("OBC")->check(&bad, FREEZE_VERSION));
  bad = SOBC1State{5, 0x1800, 6};
  EXPECT_TRUE(Find("OBC")->check(&bad, FREEZE_VERSION));
}

std::vector<uint8_t> SaveState() {
  std::vector<uint8_t> s(QvlFreezeStateSize());
  EXPECT_EQ(QvlFreezeToBuffer(s.data(), uint32_t(s.size())), 1);
  return s;
}

// What the MSU-1 ring holds, emptied (a pending clear is honoured first).
std::vector<int16_t> DrainMsu() {
  std::vector<int16_t> out, chunk(4096);
  QvlMixSoundOutput(chunk.data(), 0);
  int32_t n;
  // One call returns at most a chunk of 4096 values, so it repeats until the ring has nothing
  // left.
  while ((n = QvlResampleAvailable(MSU1Resampler, chunk.data(), int32_t(chunk.size()))) > 0)
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  return out;
}

// Frames of emulation with the MSU-1 ring read as it stands (no rate step).
void RunFrames(int n) {
  StartSoundCapture();
  // Set again before each run: the test compares output with exact track values, which holds only
  // while samples pass through unscaled.
  MSU1Resampler.Step = 1.0f;
  for (int i = 0; i < n; i++) QvlRunFrame();
}

class ChipMachineState : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override {
    QvlSetStartupDefaults();
    EmulatorSettings.DontSaveOopsSnapshot = true;
  }
  void TearDown() override {
    EmulatorSettings.SetaChip = 0;
    EmulatorSettings.HasMSU1 = false;
    // The directory member is destroyed after TearDown, so the streams on its files are closed
    // before it goes.
    MSU1CloseStreams();
  }
};

TEST_F(ChipMachineState, MsuGameContinuesFromAState) {
  // The demo program as an MSU-1 game: a data file and a track beside it.
  std::vector<uint8_t> rom;
  {
    FILE *f = fopen(RomPath("demo").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) rom.insert(rom.end(), buf, buf + n);
    fclose(f);
  }
  auto put = [&](const std::string &name, const std::vector<uint8_t> &b) {
    FILE *f = fopen(dir.File(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  };
  put("game.sfc", rom);
  std::vector<uint8_t> data(256), track = {'M', 'S', 'U', '1', 0, 0, 0, 0};
  for (int i = 0; i < 256; i++) data[i] = uint8_t(255 - i);
  for (int i = 0; i < 20000; i++) {
    // Left counts up and right counts down, so each sample tells its own place in the track. 20000
    // frames stay within int16_t, and no value repeats.
    const int16_t l = int16_t(i), r = int16_t(-i);
    track.insert(track.end(), {uint8_t(l), uint8_t(uint16_t(l) >> 8), uint8_t(r), uint8_t(uint16_t(r) >> 8)});
  }
  put("game.msu", data);
  put("game-1.pcm", track);

  ASSERT_TRUE(RunRom(dir.File("game.sfc"), 0).loaded);
  ASSERT_TRUE(EmulatorSettings.HasMSU1);
  QvlAllocateResampler(MSU1Resampler, 1 << 18);
  MSU1SetResampler(&MSU1Resampler);
  // Ports 4 and 5 choose track 1, low byte first, and port 6 sets full volume; this comes before
  // port 7 starts the playback.
  MSU1WritePort(4, 1);
  MSU1WritePort(5, 0);
  MSU1WritePort(6, 255);
  MSU1WritePort(7, 0x01);
  for (int i = 0; i < 4; i++) MSU1WritePort(i, i == 0 ? 0x10 : 0);
  // The seek went to offset 0x10, where the data file holds 255 - 16 = 0xEF. The read moves the
  // position on to 0x11, and that is what the state saves.
  EXPECT_EQ(MSU1ReadPort(1), 0xEF);
  RunFrames(3);
  // Empties the ring before the save, so that the next drain holds only what was played after it.
  DrainMsu();
  const uint32_t kept = MSU1State.MSU1_AUDIO_POS;
  // The track file has an 8-byte header, so a position above 8 means that playback has begun.
  ASSERT_GT(kept, 8u);
  const std::vector<uint8_t> state = SaveState();
  RunFrames(4);
  const std::vector<int16_t> straight = DrainMsu();
  // Read after the save, so it moves the position past the saved one. The load has to bring it
  // back for the same byte to be read again.
  const uint8_t nextData = MSU1ReadPort(1);

  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
  EXPECT_TRUE(DrainMsu().empty());  // the ring starts empty after a load
  EXPECT_EQ(MSU1ReadPort(1), nextData);
  RunFrames(4);
  const std::vector<int16_t> resumed = DrainMsu();
  // Guards the comparison below, which two empty runs would also pass.
  ASSERT_GT(straight.size(), 1000u);
  // The rate conversion starts afresh: at most one frame more or less.
  ASSERT_LE(std::max(straight.size(), resumed.size()) - std::min(straight.size(), resumed.size()), 2u);
  const size_t n = std::min(straight.size(), resumed.size());
  EXPECT_TRUE(std::equal(straight.begin(), straight.begin() + long(n), resumed.begin()));
  // Past the header a stereo frame takes four bytes, and its left value is its own number. A saved
  // position of 4104 would give (4104 - 8) / 4 = 1024 as the first sample.
  EXPECT_EQ(resumed[0], int16_t((kept - 8) / 4));
  EXPECT_EQ(resumed[1], -resumed[0]);
}

TEST_F(ChipMachineState, SetaChips) {
  ASSERT_TRUE(RunRom(RomPath("demo"), 1).loaded);
  // Chosen by hand after the demo has loaded, because loading a cartridge sets this from its
  // header.
  EmulatorSettings.SetaChip = 1;
  ST010State.op_reg = 7;
  ST010State.control_enable = 1;
  ST010State.input_params[3] = 0x33;
  std::vector<uint8_t> state = SaveState();
  memset(&ST010State, 0, sizeof ST010State);
  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
  EXPECT_EQ(ST010State.op_reg, 7);
  EXPECT_EQ(ST010State.control_enable, 1);
  EXPECT_EQ(ST010State.input_params[3], 0x33);

  // The ST011 handshake is not saved: a loaded state starts it afresh.
  EmulatorSettings.SetaChip = 2;
  state = SaveState();
  ST011State.waiting = false;
  // Leaves the handshake in the middle of a parameter list, where the next command byte would be
  // taken as a parameter if the load did not reset it.
  ST011State.in_count = 128;
  ST011State.in_index = 5;
  ASSERT_EQ(QvlUnfreezeFromBuffer(state.data(), uint32_t(state.size())), 1);
  EXPECT_TRUE(ST011State.waiting);
  EXPECT_EQ(ST011State.in_index, 0u);
}

}  // namespace
