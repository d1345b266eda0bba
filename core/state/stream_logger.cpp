// The stream logger: "videostreamN.dat" and "audiostreamN.dat".
#include "state/stream_logger.h"
#include <cstdio>
#include "settings.h"
#include "state/movie.h"

namespace {
FILE *VideoFile;
FILE *AudioFile;
// Number shared by both names of a pair. It rises even when opening fails, but restarts at 0 with
// the program, so a new run overwrites earlier files.
int PairCounter;
uint32_t LastFrame;
}  // namespace

void QvlLogStreamsClose() {
  if (VideoFile) fclose(VideoFile);
  if (AudioFile) fclose(AudioFile);
  VideoFile = AudioFile = nullptr;
}

void QvlLogStreamsOpen() {
  if (!EmulatorSettings.DumpStreams) return;
  QvlLogStreamsClose();
  LastFrame = 0;
  char video[64], audio[64];
  snprintf(video, sizeof video, "videostream%d.dat", PairCounter);
  snprintf(audio, sizeof audio, "audiostream%d.dat", PairCounter);
  PairCounter++;
  VideoFile = fopen(video, "wb");
  if (!VideoFile) {
    printf("Opening %s failed. Logging cancelled.\n", video);
    return;
  }
  AudioFile = fopen(audio, "wb");
  if (!AudioFile) {
    printf("Opening %s failed. Logging cancelled.\n", audio);
    // Both files are open or neither is, which lets QvlLogStreamsActive test the video file alone.
    fclose(VideoFile);
    VideoFile = nullptr;
  }
}

void QvlLogVideoFrame(const void *pixels, uint32_t countPerRow, uint32_t rows, uint32_t elementSize, uint32_t pitch) {
  uint32_t frame = QvlMovieGetFrameCounter();
  // Without a movie frame number the logger counts for itself: after opening, successive zeros
  // give 1, 2, 3.
  if (frame < 1) frame = LastFrame + 1;
  LastFrame = frame;
  if (VideoFile) {
    const uint8_t *row = static_cast<const uint8_t *>(pixels);
    // The pitch is in bytes and may exceed the row's data; the padding is not written.
    for (uint32_t y = 0; y < rows; y++, row += pitch)
      if (fwrite(row, elementSize, countPerRow, VideoFile) != countPerRow) {
        printf("Error writing video data.\n");
        break;
      }
  }
  if (VideoFile) fflush(VideoFile);
  if (AudioFile) fflush(AudioFile);
  // Checked after writing, so with a limit of 100 frame 100 is still logged; a limit of 0 never
  // ends the log.
  if (EmulatorSettings.DumpMaxFrames >= 1 && frame >= EmulatorSettings.DumpMaxFrames) {
    printf("Logging ended.\n");
    QvlLogStreamsClose();
  }
}

void QvlLogAudio(const void *data, size_t bytes) {
  if (AudioFile && fwrite(data, 1, bytes, AudioFile) != bytes) printf("Error writing audio data.\n");
}

bool QvlLogStreamsActive() { return VideoFile != nullptr; }
