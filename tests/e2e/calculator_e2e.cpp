// The main dialog and the charger calculator, driven through the real program.
#include <gtest/gtest.h>

#include "resources/resource.h"
#include "tests/e2e/driver.h"

namespace {

using e2e::App;

TEST(Shell, StartsWithTitleAndReadyStatusAndQuitsWith0xDEAD) {
  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  EXPECT_EQ(e2e::WindowText(app.MainDialog()), "Voltamire");
  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);
}

}  // namespace
