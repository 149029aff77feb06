// The main dialog and the charger calculator, driven through the real program.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "calculator/solve_l200.h"
#include "resources/resource.h"
#include "harness/driver.h"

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

// The help beside the results: tooltips on the R2 and Rsc fields, and a
// balloon at the Rsc field when its whole ohms misstate the exact value.
const char* const kR2Help =
    "R2 exacte : 1166,1 ohms\r\n"
    "En E12 : 1,2 kohms, Vout = 6,09 V\r\n"
    "En E24 : 1,2 kohms, Vout = 6,09 V";
const char* const kRscHelp =
    "Rsc exacte : 0,45 ohms\r\n"
    "En E12 : 0,47 ohms, limite \xE0 0,96 A\r\n"
    "Elle chauffe de 0,43 W : prends-la de 1 W";
const char* const kRscWarning =
    "Le champ dit 0 mais Rsc vaut 0,45 ohms !\r\n"
    "Monte une r\xE9sistance de 0,47 ohms, 1 W (limite \xE0 0,96 A).";

// The program's visible tooltip window of either kind, or null.
HWND VisibleTip(const App& app, bool balloon) {
  for (HWND tip : e2e::TopLevelWindows(app.ProcessId(), "tooltips_class32")) {
    const bool isBalloon = (GetWindowLongA(tip, GWL_STYLE) & TTS_BALLOON) != 0;
    if (IsWindowVisible(tip) && isBalloon == balloon) return tip;
  }
  return nullptr;
}

void Calculate(const App& app, const char* r1, const char* vout, const char* iout,
               const char* status = kServed) {
  app.SetText(IDC_STATUS, "-");
  app.SetText(IDC_R1, r1);
  app.SetText(IDC_VOUT, vout);
  app.SetText(IDC_IOUT, iout);
  app.Click(IDC_GENERATE);
  ASSERT_TRUE(app.WaitStatus(status)) << "status: " << app.Status();
}

// The text the field's tooltip shows when the pointer rests on the field.
std::string HoverText(const App& app, int field) {
  const RECT rect = e2e::ScreenClientRect(app.Control(field));
  // Wine's tooltip timers now and then miss an arrival, as a person's pointer
  // may: then it leaves and comes again, up to three times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Leave first, so the tooltip starts over for this field.
    e2e::MoveMouseTo(rect.left - 40, rect.bottom + 40);
    e2e::WaitUntil([&] { return VisibleTip(app, false) == nullptr; }, 3000);
    e2e::MoveMouseTo((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    HWND tip = nullptr;
    if (e2e::WaitUntil([&] { return (tip = VisibleTip(app, false)) != nullptr; }, 4000)) {
      return e2e::WindowText(tip);
    }
  }
  return "(no tooltip)";
}

void BringToFront(const App& app) {
  SetForegroundWindow(app.MainDialog());
  e2e::WaitUntil([&] { return GetForegroundWindow() == app.MainDialog(); }, 2000);
  PostMessageA(app.MainDialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(app.Control(IDC_VOUT)),
               TRUE);
  e2e::WaitUntil([&] { return app.Focus() == app.Control(IDC_VOUT); }, 3000);
}

TEST_F(Calculator, BalloonPointsAtAMisleadingRscWithoutTakingTheFocus) {
  App& app = *app_;
  BringToFront(app);
  ASSERT_EQ(app.Focus(), app.Control(IDC_VOUT));
  Calculate(app, "1k", "6", "1");
  EXPECT_EQ(app.Text(IDC_R2), "1166");
  EXPECT_EQ(app.Text(IDC_RSC), "0");

  HWND balloon = nullptr;
  ASSERT_TRUE(e2e::WaitUntil([&] { return (balloon = VisibleTip(app, true)) != nullptr; }, 5000));
  EXPECT_EQ(e2e::WindowText(balloon), kRscWarning);
  EXPECT_EQ(app.Status(), kServed);
  // Its stem reaches the field's lower edge, under the middle of the field.
  RECT shape, field;
  GetWindowRect(balloon, &shape);
  GetWindowRect(app.Control(IDC_RSC), &field);
  const int middle = (field.left + field.right) / 2;
  EXPECT_TRUE(shape.left <= middle && middle <= shape.right)
      << "balloon " << shape.left << ".." << shape.right << ", field middle " << middle;
  EXPECT_LE(std::abs(shape.top - field.bottom), 4) << "balloon top " << shape.top
                                                  << ", field bottom " << field.bottom;
  // The focus and the front stay where they were.
  EXPECT_EQ(app.Focus(), app.Control(IDC_VOUT));
  EXPECT_EQ(GetForegroundWindow(), app.MainDialog());

  // The picture kept for people; the balloon must be on it, light on the dark screen.
  Sleep(1000);  // the repaint after coming to the front reaches the X screen late
  RECT both;
  GetWindowRect(app.MainDialog(), &both);
  UnionRect(&both, &both, &shape);
  std::string error;
  const e2e::Image shot = e2e::CaptureScreen(both, "calculator-rsc-balloon", &error);
  ASSERT_FALSE(shot.Empty()) << error;
  const e2e::Image balloonPart = e2e::Crop(shot, shape.left - both.left, shape.top - both.top,
                                           shape.right - shape.left, shape.bottom - shape.top);
  EXPECT_GT(e2e::ShareOf(balloonPart, [](e2e::Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200; }),
            0.5);

  // The dialog works on while it shows; a whole number within 10 % (1 for
  // 1.0000000265) brings no balloon.
  Calculate(app, "1k", "6", "0.45");
  EXPECT_EQ(app.Text(IDC_RSC), "1");
  Sleep(500);
  EXPECT_EQ(VisibleTip(app, true), nullptr);
  Calculate(app, "820", "6.9", "0.45");
  Sleep(500);
  EXPECT_EQ(VisibleTip(app, true), nullptr);
}

TEST_F(Calculator, BalloonGoesOnTheNextKeyOrClickAndTabStillWalks) {
  App& app = *app_;
  BringToFront(app);
  // A key: Tab takes it away and still moves the focus to the next tab stop.
  Calculate(app, "100", "5", "0.3");  // 2 for 1.5
  ASSERT_TRUE(e2e::WaitUntil([&] { return VisibleTip(app, true) != nullptr; }, 5000));
  EXPECT_EQ(e2e::WindowText(VisibleTip(app, true)),
            "Le champ dit 2 mais Rsc vaut 1,5 ohms !\r\n"
            "Monte une r\xE9sistance de 1,5 ohms, 0,5 W (limite \xE0 0,3 A).");
  app.PressKeys({VK_TAB});
  EXPECT_TRUE(e2e::WaitUntil([&] { return VisibleTip(app, true) == nullptr; }, 3000));
  EXPECT_TRUE(e2e::WaitUntil([&] { return app.Focus() == app.Control(IDC_IOUT); }, 3000));

  // A click anywhere in the dialog, here on the status line.
  Calculate(app, "1k", "6", "2");
  ASSERT_TRUE(e2e::WaitUntil([&] { return VisibleTip(app, true) != nullptr; }, 5000));
  const RECT status = e2e::ScreenClientRect(app.Control(IDC_STATUS));
  e2e::ClickAt((status.left + status.right) / 2, (status.top + status.bottom) / 2);
  EXPECT_TRUE(e2e::WaitUntil([&] { return VisibleTip(app, true) == nullptr; }, 3000));
  EXPECT_EQ(app.Status(), kServed);

  // The refused close still shows its box while a balloon is up.
  Calculate(app, "1k", "6", "1");
  ASSERT_TRUE(e2e::WaitUntil([&] { return VisibleTip(app, true) != nullptr; }, 5000));
  PostMessageA(app.MainDialog(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(app.AnswerBox("Echec !"));
  EXPECT_TRUE(IsWindowVisible(app.MainDialog()));
}

TEST_F(Calculator, FieldTooltipsGiveTheFiguresAndOutliveRefusals) {
  App& app = *app_;
  Calculate(app, "1k", "6", "1");
  EXPECT_EQ(HoverText(app, IDC_R2), kR2Help);
  EXPECT_EQ(HoverText(app, IDC_RSC), kRscHelp);

  // A refusal leaves the fields, and so their help, as they were, and shows no balloon.
  Calculate(app, "1k", "6", "2.0001", "Le L200 ne peut pas allez au-del\xE0 de 2A !");
  EXPECT_EQ(app.Text(IDC_R2), "1166");
  EXPECT_EQ(app.Text(IDC_RSC), "0");
  Sleep(500);
  EXPECT_EQ(VisibleTip(app, true), nullptr);
  EXPECT_EQ(HoverText(app, IDC_RSC), kRscHelp);

  // The next results bring their own help.
  Calculate(app, "1k", "7.2", "0.25");
  EXPECT_EQ(HoverText(app, IDC_R2),
            "R2 exacte : 1599,3 ohms\r\n"
            "En E12 : 1,5 kohms, Vout = 6,92 V\r\n"
            "En E24 : 1,6 kohms, Vout = 7,2 V");
  EXPECT_EQ(HoverText(app, IDC_RSC),
            "Rsc exacte : 1,8 ohms\r\n"
            "En E12 : 1,8 ohms, limite \xE0 0,25 A\r\n"
            "Elle chauffe de 0,11 W : prends-la de 0,25 W");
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
