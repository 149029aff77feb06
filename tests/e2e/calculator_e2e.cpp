// The main dialog and the charger calculator, driven through the real program.
#include <gtest/gtest.h>

#include <string>

#include "calculator/solve_l200.h"
#include "resources/resource.h"
#include "tests/e2e/driver.h"

namespace {

using e2e::App;

const char* const kReady = "BDE KZ313 Op\xE9rationnel !";
const char* const kServed = "Vos valeurs sont servies ! !";

// One program run shared by the calculator rows: starting Wine per row is slow.
class Calculator : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new App;
    ASSERT_TRUE(app_->Start()) << "status: " << app_->Status();
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  void TearDown() override { app_->DismissStrayWindows(); }

  static App* app_;
};
App* Calculator::app_ = nullptr;

// Typed inputs, one per path through the dialog. What SolveL200 decides for
// each input is proven by the unit table (in both builds); here the dialog
// must show exactly that outcome: the right field to the right argument, the
// numbers as typed integers, the status text, the warning box, and refusals
// that leave earlier results alone.
struct Row {
  const char* r1;
  const char* vout;
  const char* iout;
  const char* why;
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "R1=\"" << row.r1 << "\" Vout=\"" << row.vout << "\" Iout=\"" << row.iout
             << "\" (" << row.why << ')';
}

const Row kRows[] = {
    {"820", "6.9", "0.45", "three distinct values: a swapped field changes R2 or Rsc"},
    {"2k2", "12", "1", "five digits and a zero"},
    {"1k", "6", "0.05", "the low-current box, then the results"},
    {"1k", "6", "2.0001", "a refusal leaves the last results"},
    {"1k", "2.77", "1", "a refusal with accented text"},
    {"-1k", "6", "1", "results again after refusals"},
    {"", "", "", "R1 read first"},
    {"1k", "", "1", "Vout missing"},
    {"1k", "6", "", "Iout missing"},
    {"1MMMMMM", "36", "1", "R2 past the integer range"},
};

TEST_F(Calculator, EveryRowThroughTheDialog) {
  App& app = *app_;
  ASSERT_EQ(app.Status(), kReady);
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << row);
    const L200Outcome expected = SolveL200(row.r1, row.vout, row.iout);
    // Results from a previous row must survive a refusal untouched.
    const std::string r2Before = app.Text(IDC_R2);
    const std::string rscBefore = app.Text(IDC_RSC);
    app.SetText(IDC_STATUS, "-");
    app.SetText(IDC_R1, row.r1);
    app.SetText(IDC_VOUT, row.vout);
    app.SetText(IDC_IOUT, row.iout);
    app.Click(IDC_GENERATE);

    if (expected.lowCurrentWarning) {
      std::string text;
      ASSERT_TRUE(app.AnswerBox("Attention !", &text));
      EXPECT_EQ(text,
                "Iout doit \xEAtre sup\xE9rieur \xE0 0.1A pour garantir un fonctionnement "
                "normal du L200 !");
    }
    ASSERT_TRUE(app.WaitStatus(expected.message)) << "status: " << app.Status();
    EXPECT_FALSE(app.HasWindow("Attention !"));
    EXPECT_EQ(app.Text(IDC_R2), expected.solved ? std::to_string(expected.r2) : r2Before);
    EXPECT_EQ(app.Text(IDC_RSC), expected.solved ? std::to_string(expected.rsc) : rscBefore);
  }
}

TEST_F(Calculator, WarningBoxComesBeforeTheResults) {
  App& app = *app_;
  app.SetText(IDC_R2, "");
  app.SetText(IDC_RSC, "");
  app.SetText(IDC_R1, "1k");
  app.SetText(IDC_VOUT, "6");
  app.SetText(IDC_IOUT, "0.05");
  app.Click(IDC_GENERATE);
  ASSERT_TRUE(app.WaitForDialog("Attention !"));
  EXPECT_EQ(app.Text(IDC_R2), "");  // nothing written while the box is open
  ASSERT_TRUE(app.AnswerBox("Attention !"));
  ASSERT_TRUE(app.WaitStatus(kServed));
  EXPECT_EQ(app.Text(IDC_R2), "1166");
  EXPECT_EQ(app.Text(IDC_RSC), "9");
}

TEST_F(Calculator, CloseIsRefusedWithABoxAndTheDialogStays) {
  App& app = *app_;
  PostMessageA(app.MainDialog(), WM_CLOSE, 0, 0);
  std::string text;
  ASSERT_TRUE(app.AnswerBox("Echec !", &text));
  EXPECT_EQ(text,
            " Apr\xE8s plusieurs tentatives il apparait que cliquer sur cette croix se r\xE9v\xE8le "
            "inefficace pour fermer le programme... Mieux vaut utiliser le bouton 'Quitter' non ?");
  EXPECT_TRUE(IsWindowVisible(app.MainDialog()));
  EXPECT_EQ(WaitForSingleObject(app.Process(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(Calculator, AltF4IsRefusedLikeTheCloseBox) {
  App& app = *app_;
  SetForegroundWindow(app.MainDialog());
  e2e::WaitUntil([&] { return GetForegroundWindow() == app.MainDialog(); }, 2000);
  app.PressKeys({VK_MENU, VK_F4});
  ASSERT_TRUE(app.AnswerBox("Echec !"));
  EXPECT_TRUE(IsWindowVisible(app.MainDialog()));
}

TEST_F(Calculator, EscapeAndNonZeroNotificationsDoNothing) {
  App& app = *app_;
  app.SetText(IDC_STATUS, "inchang\xE9");
  app.SetText(IDC_R1, "1k");
  app.SetText(IDC_VOUT, "6");
  app.SetText(IDC_IOUT, "1");
  SetForegroundWindow(app.MainDialog());
  app.PressKeys({VK_ESCAPE});
  app.Click(IDCANCEL);
  app.Click(IDC_GENERATE, nullptr, BN_DOUBLECLICKED);
  app.Click(IDC_QUIT, nullptr, 1);
  app.Click(IDC_HEROES, nullptr, 1);
  // A zero-code command afterwards proves the queue was drained in order.
  app.Click(IDC_SCHEMATIC);
  app.Click(IDC_SCHEMATIC);
  Sleep(300);
  EXPECT_EQ(app.Status(), "inchang\xE9");
  EXPECT_EQ(e2e::TopLevelWindows(app.ProcessId(), "#32770").size(), 1u);  // no box, no side dialog
  EXPECT_EQ(WaitForSingleObject(app.Process(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(Calculator, TabAndShiftTabWalkTheTabStopsInTemplateOrder) {
  App& app = *app_;
  const int order[] = {IDC_VOUT,   IDC_IOUT,      IDC_R1,     IDC_R2,     IDC_RSC,
                       IDC_GENERATE, IDC_SCHEMATIC, IDC_HEROES, IDC_RIDDLE, IDC_QUIT};
  const int count = sizeof order / sizeof order[0];
  SetForegroundWindow(app.MainDialog());
  // Start from the first tab stop.
  PostMessageA(app.MainDialog(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(app.Control(IDC_VOUT)), TRUE);
  ASSERT_TRUE(e2e::WaitUntil([&] { return app.Focus() == app.Control(IDC_VOUT); }, 3000));
  for (int i = 1; i <= count; ++i) {
    app.PressKeys({VK_TAB});
    const int expected = order[i % count];
    EXPECT_TRUE(e2e::WaitUntil([&] { return app.Focus() == app.Control(expected); }, 3000))
        << "after " << i << " Tab: expected control " << expected << ", focus on id "
        << GetDlgCtrlID(app.Focus());
  }
  for (int i = count - 1; i >= 0; --i) {
    app.PressKeys({VK_SHIFT, VK_TAB});
    const int expected = order[i];
    EXPECT_TRUE(e2e::WaitUntil([&] { return app.Focus() == app.Control(expected); }, 3000))
        << "Shift+Tab back to control " << expected << ", focus on id "
        << GetDlgCtrlID(app.Focus());
  }
}

struct ControlLayout {
  int id;
  const char* className;
  const char* text;
  LONG style;  // bits that must be set beyond WS_CHILD | WS_VISIBLE
  LONG exStyle;
};

TEST_F(Calculator, TemplateGivesControlsTheirClassTextAndStyles) {
  App& app = *app_;
  const LONG dialogStyle = GetWindowLongA(app.MainDialog(), GWL_STYLE);
  for (LONG bit : {LONG(WS_POPUP), LONG(WS_VISIBLE), LONG(WS_BORDER), LONG(WS_SYSMENU), LONG(WS_MINIMIZEBOX)}) {
    EXPECT_EQ(dialogStyle & bit, bit) << std::hex << bit;
  }
  EXPECT_EQ(dialogStyle & WS_CAPTION & ~WS_BORDER, 0) << "no caption bar";

  const ControlLayout layout[] = {
      {IDC_CHARGER_GROUP, "Button", "Chargeur de batterie avec un L200", BS_GROUPBOX, 0},
      {IDC_VIEW_FRAME, "Static", "", SS_NOTIFY, WS_EX_STATICEDGE},
      {IDC_VOUT, "Edit", nullptr, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {IDC_IOUT, "Edit", nullptr, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {IDC_R1, "Edit", nullptr, ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {IDC_R2, "Edit", nullptr, ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {IDC_RSC, "Edit", nullptr, ES_READONLY | WS_TABSTOP, WS_EX_CLIENTEDGE},
      {IDC_GENERATE, "Button", "G\xE9n\xE9rer !", WS_TABSTOP, 0},  // default style moves with the focus
      {IDC_SCHEMATIC, "Button", "Sch\xE9ma !", WS_TABSTOP, 0},
      {IDC_STATUS, "Static", nullptr, SS_CENTER | SS_NOPREFIX, WS_EX_STATICEDGE},
      {IDC_HEROES, "Button", " H\xE9ros du jour", WS_TABSTOP, 0},
      {IDC_RIDDLE, "Button", " Enigme", WS_TABSTOP, 0},
      {IDC_QUIT, "Button", " Quitter", WS_TABSTOP, 0},
  };
  for (const ControlLayout& control : layout) {
    SCOPED_TRACE(testing::Message() << "control " << control.id);
    HWND window = app.Control(control.id);
    ASSERT_TRUE(window != nullptr);
    EXPECT_EQ(e2e::ClassName(window), control.className);
    if (control.text) {
      EXPECT_EQ(e2e::WindowText(window), control.text);
    }
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_EQ(style & control.style, control.style);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & control.exStyle, control.exStyle);
  }
  // The group-box caption holds its quotation marks.
  bool found = false;
  for (HWND child = GetWindow(app.MainDialog(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    found |= e2e::WindowText(child) == "Clique sur \"G\xE9n\xE9rer !\"";
  }
  EXPECT_TRUE(found);
}

TEST(Shell, StartsWithTitleAndReadyStatusAndQuitsWith0xDEAD) {
  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  EXPECT_EQ(e2e::WindowText(app.MainDialog()), "Voltamire");
  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);
}

// The quit message also ends a side dialog's own modal loop.
TEST(Shell, QuitterWorksWhileASideDialogIsOpen) {
  App app;
  ASSERT_TRUE(app.Start());
  app.Click(IDC_HEROES);
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return e2e::TopLevelWindows(app.ProcessId(), "#32770").size() == 2; }, 10000));
  app.Click(IDC_QUIT);
  EXPECT_EQ(app.WaitExit(), 57005);
}

}  // namespace
