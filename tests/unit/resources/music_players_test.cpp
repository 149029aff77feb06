// The committed module as two independent players see it: libopenmpt and
// libxmp load it without complaint, agree on its layout and length, and loop
// back to the restart position at the end.

#include <gtest/gtest.h>
#include <xmp.h>

#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_bytes.h"
#include "player/xm_format.h"

namespace {

std::vector<char> Committed() {
  std::string bytes;
  files::ReadFileBytes(VOLTAMIRE_MUSIC_XM, &bytes);
  return std::vector<char>(bytes.begin(), bytes.end());
}

TEST(MusicPlayers, OpenMptLoadsAndLoops) {
  std::vector<char> data = Committed();
  ASSERT_FALSE(data.empty());
  std::ostringstream log;
  openmpt::module mod(data, log);
  EXPECT_EQ(log.str().find("warning"), std::string::npos) << log.str();
  EXPECT_EQ(mod.get_metadata("type"), "xm");
  EXPECT_EQ(mod.get_num_channels(), 16);
  EXPECT_GE(mod.get_num_instruments(), 22);
  EXPECT_GE(mod.get_duration_seconds(), 90.0);
  EXPECT_LE(mod.get_duration_seconds(), 180.0);

  // From the last row of the last entry, playback goes on at the restart position.
  const int last = mod.get_num_orders() - 1;
  mod.set_repeat_count(-1);
  mod.set_position_order_row(last, mod.get_pattern_num_rows(mod.get_order_pattern(last)) - 1);
  std::vector<float> buffer(2 * 4410);
  mod.read_interleaved_stereo(44100, 4410, buffer.data());  // 0.1 s, more than a row
  const size_t field = xm::file_header::kRestart;
  const int restart = uint8_t(data[field]) | uint8_t(data[field + 1]) << 8;
  EXPECT_EQ(mod.get_current_order(), restart);
}

TEST(MusicPlayers, XmpAgreesOnLayout) {
  std::vector<char> data = Committed();
  ASSERT_FALSE(data.empty());
  xmp_context ctx = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(ctx, data.data(), long(data.size())), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  EXPECT_EQ(info.mod->chn, 16);
  EXPECT_GE(info.mod->ins, 22);
  EXPECT_EQ(info.mod->spd, 5);
  EXPECT_EQ(info.mod->bpm, 157);
  EXPECT_GT(info.mod->rst, 0);
  EXPECT_LT(info.mod->rst, info.mod->len);
  ASSERT_GT(info.num_sequences, 0);
  EXPECT_GE(info.seq_data[0].duration, 90000);
  EXPECT_LE(info.seq_data[0].duration, 180000);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

}  // namespace
