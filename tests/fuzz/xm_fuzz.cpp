// libFuzzer target: any bytes through the loader, and whatever loads is
// played for a few seconds so that the replayer and mixer see it too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/xm_player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string reason;
  auto player = xm::Player::Load(data, size, &reason);
  if (!player) return 0;
  player->SetLoop(size % 2 == 1);
  player->SetInterpolation(static_cast<xm::Interpolation>(size % 3));
  std::vector<int16_t> out(2 * 2048);
  for (int i = 0; i < 12 && player->Render(out.data(), 2048) > 0; ++i) {
  }
  return 0;
}
