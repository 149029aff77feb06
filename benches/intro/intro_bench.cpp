// Measures the intro view on the system's real OpenGL: texture loading, and
// frames per second and processor time per frame of both pictures, with the
// pacing on (as the program runs) and off (what drawing alone costs).
// Usage: intro_bench [SECONDS_PER_RUN]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "intro/bounce_phase.h"
#include "intro/dds.h"
#include "intro/gl_api.h"
#include "intro/intro.h"
#include "intro/scene_frame.h"
#include "intro/scene_setup.h"
#include "intro/scene_state.h"
#include "intro/texture_loader.h"
#include "intro/wine_view.h"
#include "player/bassmod.h"
#include "resources/resource.h"
#include "harness/sample_pictures.h"

namespace {

double Seconds() {
  // The static lambda runs only on the first call, so later calls cost one counter read.
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

double ProcessorSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto value = [](const FILETIME& t) {
    // FILETIME counts 100 ns units, so dividing by 1e7 gives seconds. Kernel plus user time is the
    // processor time of all the process's threads.
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
  };
  return value(kernel) + value(user);
}

void Drain() {
  MSG message;
  // Dispatches pending messages and drops whether WM_QUIT came, so a quit posted during a run does
  // not stop it.
  DrainMessages(&message);
}

// Stand-ins in the stored formats and sizes, for builds without the pictures.
std::vector<uint8_t> StandIn(int id) {
  std::string reason;
  DxtPicture chip;
  std::vector<uint8_t> indices(512 * 358);
  switch (id) {
    case IDR_CHIP:
      CompressToDxt(Gradient(128, 128, 4), &chip, &reason);
      chip.format = DxtFormat::kDxt1;
      chip.blocks.resize(DxtLevelBytes(DxtFormat::kDxt1, 128, 128));
      return WriteDds(chip);
    case IDR_SCHEMATIC:
      // Runs of 13 pixels step through palette entries 0 to 8: pixels 0-12 use entry 0, pixels
      // 13-25 use entry 1, and pixel 117 is back at entry 0.
      for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t((i / 13) % 9);
      return MakeColourMappedTga(512, 358,
                                 {0xFF000000, 0xFF202020, 0xFF404040, 0xFF606060, 0xFF808080,
                                  0xFFA0A0A0, 0xFFC0C0C0, 0xFFE0E0E0, 0x00000000},
                                 indices, false);
    case IDR_WATER:
      return MakeJpeg(Gradient(512, 512, 3), 90);
  }
  // Any other id gets a 128 x 128 JPEG gradient.
  return MakeJpeg(Gradient(128, 128, 3), 90);
}

struct Run {
  double framesPerSecond, processorMsPerFrame, wallMsPerFrame;
};

Run Frames(HDC dc, bool schematic, bool paced, double seconds) {
  sceneState.showSchematic = schematic ? 1 : 0;
  const double start = Seconds(), startCpu = ProcessorSeconds();
  int frames = 0;
  // Counts whole frames until the time is up, so a run can exceed `seconds` by up to one frame.
  while (Seconds() - start < seconds) {
    Drain();
    if (paced) {
      // The paced branch calls RenderFrame as the program's loop does. The unpaced one draws,
      // copies to the view and swaps with nothing in between.
      RenderFrame(dc);
    } else {
      DrawFrame(sceneState);
      ShowFrameOnView(dc);
      SwapBuffers(dc);
    }
    ++frames;
  }
  const double wall = Seconds() - start, cpu = ProcessorSeconds() - startCpu;
  // For example, 300 frames in 5.0 s of wall time and 1.2 s of processor time give 60 frames/s, 4
  // ms of processor time and 16.7 ms of wall time per frame.
  return {frames / wall, 1000 * cpu / frames, 1000 * wall / frames};
}

// Beat callbacks as the player delivers them, stamped on arrival.
constexpr int kMaxBeats = 4096;
// Filled by StampedBeat and read after the player is freed; beatCount tells how many entries are
// valid.
double beatTimes[kMaxBeats];
std::atomic<int> beatCount{0};

void CALLBACK StampedBeat(HSYNC handle, DWORD data, DWORD user) {
  const int index = beatCount.load();
  // Beats past kMaxBeats are not stamped but are still passed to OnBeat.
  if (index < kMaxBeats) {
    beatTimes[index] = Seconds();
    beatCount.store(index + 1);
  }
  OnBeat(handle, data, user);
}

// Plays the module with the busy instrument set followed and draws paced 3D
// frames; a beat shows in the first frame whose drawing starts after it.
void MeasureBeatLatency(HDC dc, double seconds) {
  if (!StartMusic()) {
    std::printf("beat latency: no sound device or module, not measured\n");
    return;
  }
  // Registers one instrument sync per beat instrument, each one calling StampedBeat.
  for (int instrument : BeatInstruments(0)) {
    BASSMOD_MusicSetSync(BASSMOD_SYNC_INSTRUMENT, BeatSyncParameter(instrument), StampedBeat, 0);
  }
  sceneState.showSchematic = 0;
  std::vector<double> drawStarts, presents;
  const double start = Seconds();
  while (Seconds() - start < seconds) {
    Drain();
    drawStarts.push_back(Seconds());
    RenderFrame(dc);
    presents.push_back(Seconds());
  }
  // Freeing the player stops the syncs before beatTimes is read.
  BASSMOD_Free();
  std::vector<double> latencies;
  const int beats = std::min(beatCount.load(), kMaxBeats);
  size_t frame = 0;
  for (int i = 0; i < beats; ++i) {
    while (frame < drawStarts.size() && drawStarts[frame] < beatTimes[i]) ++frame;
    // A beat after the last frame began has no frame to show it, and neither does any later beat.
    if (frame == drawStarts.size()) break;
    latencies.push_back(1000 * (presents[frame] - beatTimes[i]));
  }
  if (latencies.empty()) {
    std::printf("beat latency: no sync fired in %.0f s\n", seconds);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  // size()/2 picks the upper middle value for an even count, for example index 2 of 4.
  std::printf("beat callback to bounce on screen: median %.1f ms, worst %.1f ms over %zu beats\n",
              latencies[latencies.size() / 2], latencies.back(), latencies.size());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const ShellWindows windows = OpenMainDialog(GetModuleHandleA(nullptr));
  const HDC dc = windows.viewDc;
  Drain();
  std::printf("renderer: %s, OpenGL %s; S3TC %s; view %dx%d\n", glGetString(GL_RENDERER),
              glGetString(GL_VERSION),
              HasGlExtension(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)),
                             "GL_EXT_texture_compression_s3tc")
                  ? "offered"
                  : "not offered",
              sceneState.viewWidth, sceneState.viewHeight);

  struct Load {
    int id;
    unsigned flags;
    // Points to the SceneState member that receives the texture, so that one loop fills each
    // texture field.
    GLuint SceneState::*field;
    const char* name;
  };
  const unsigned soft = SOIL_FLAG_INVERT_Y | SOIL_FLAG_NTSC_SAFE_RGB;
  const Load loads[] = {
      {IDR_CHIP, soft | SOIL_FLAG_COMPRESS_TO_DXT, &SceneState::chipTexture, "chip (DDS)"},
      {IDR_SCHEMATIC, soft | SOIL_FLAG_POWER_OF_TWO, &SceneState::schematicTexture, "schematic (TGA)"},
      {IDR_WATER, soft, &SceneState::waterTexture, "water (JPEG)"},
      {IDR_CRATE, soft, &SceneState::crateTexture, "crate (JPEG)"},
      {IDR_CRATE_FACE, soft, &SceneState::crateFrontTexture, "crate face (JPEG)"}};
  double total = 0;
  for (const Load& load : loads) {
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(load.id), RC_DATA_TYPE);
    std::vector<uint8_t> bytes;
    const char* source = "resource";
    // Uses the linked resource when it is present, and otherwise uses bytes built by StandIn in
    // the same format.
    if (resource) {
      const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, resource)));
      bytes.assign(data, data + SizeofResource(nullptr, resource));
    } else {
      bytes = StandIn(load.id);
      source = "stand-in";
    }
    // glFinish on both sides keeps earlier GL work out of the time and makes the upload finish
    // inside it.
    glFinish();
    const double start = Seconds();
    const GLuint texture = SOIL_load_OGL_texture_from_memory(bytes.data(), int(bytes.size()),
                                                             SOIL_LOAD_AUTO, SOIL_CREATE_NEW_ID,
                                                             load.flags);
    glFinish();
    const double ms = 1000 * (Seconds() - start);
    total += ms;
    sceneState.*load.field = texture;
    std::printf("texture %-18s %-8s %6zu bytes: %6.1f ms (%s)\n", load.name, source, bytes.size(),
                ms, SOIL_last_result());
  }
  std::printf("five textures: %.1f ms\n", total);

  const double sleepStart = Seconds();
  // Twenty 15 ms sleeps, averaged, show how long such a sleep actually lasts on this system.
  for (int i = 0; i < 20; ++i) Sleep(15);
  std::printf("Sleep(15) lasts %.1f ms on average\n", 1000 * (Seconds() - sleepStart) / 20);

  StoreBouncePhase(&sceneState.bouncePhase, 0.0f);
  SetRestingGlState();
  Frames(dc, false, true, 1.0);  // warm-up: the driver compiles its shaders on first use
  for (bool schematic : {false, true}) {
    const char* picture = schematic ? "schematic" : "3D scene ";
    const Run paced = Frames(dc, schematic, true, seconds);
    std::printf("%s paced:   %5.1f frames/s, %5.2f ms processor per frame\n", picture,
                paced.framesPerSecond, paced.processorMsPerFrame);
    const Run unpaced = Frames(dc, schematic, false, seconds / 2);
    std::printf("%s unpaced: %5.1f frames/s, %5.2f ms per frame (drawing + showing)\n", picture,
                unpaced.framesPerSecond, unpaced.wallMsPerFrame);
  }
  // Turns off the copy to the view so the next run times drawing alone. It is turned back on
  // before the beat test, which uses RenderFrame.
  SetFrameCopyEnabled(false);
  const Run drawOnly = Frames(dc, false, false, seconds / 2);
  std::printf("3D scene  unpaced, no copy to the view: %5.2f ms per frame\n", drawOnly.wallMsPerFrame);
  SetFrameCopyEnabled(true);

  // Uses twice the run length so that more beats fall inside the measurement.
  MeasureBeatLatency(dc, seconds * 2);
  ShutDown(windows);
  return 0;
}
