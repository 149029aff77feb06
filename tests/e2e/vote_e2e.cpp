// The vote (credits) dialog, driven through the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "harness/driver.h"

namespace {

using e2e::App;

// Exact caption that the dialog lookups match; the escaped bytes in these texts are compared byte
// for byte with what the A-suffixed window calls return.
const char kTitle[] = "Votez BDE KZ313 !!!";
const char kOutOfOrder[] =
    " D\xE9sol\xE9 mais ce bouton est en panne veuillez utiliser l'autre bouton ;o)";
const char kNoEscape[] =
    " Tu croyais pouvoir quitter cette fen\xEAtre sans VOTAI ? et bien d\xE9sol\xE9 mais c'est "
    "rat\xE9...";
// The whole text of the second static control, blank lines included, compared exactly.
const char kCredits[] =
    "Le rangement c'est maintenant !\n"
    "Votez BDE KZ313 !!! =D\n"
    "Enfin une DATASHEET claire !\n"
    "Si sa ce n'est pas merveilleux !\n"
    "\n"
    "\n"
    "Et n'oubliez pas les h\xE9ros du jour sont : \n"
    " <:Quarvel:> pour le code de cette merveille\n"
    " <:Vindrel:> pour ces merveilles de soudures\n"
    " <:Harbask:> pour cette merveille de musique\n"
    " <:Osmet:> pour ces merveilleuses explications\n"
    "\n"
    "BDE KZ313 : C'est merveilleux !!!";

// Each test starts a fresh program that must reach ready, and TearDown dismisses leftover windows
// so a failing test leaves no boxes behind for the next one.
class Vote : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app_.Start()) << "status: " << app_.Status(); }
  void TearDown() override { app_.DismissStrayWindows(); }

  // Can hold more than one handle, because vote dialogs stack.
  std::vector<HWND> VoteDialogs() const {
    return e2e::TopLevelWindows(app_.ProcessId(), "#32770", kTitle);
  }
  HWND Open() {
    app_.Click(IDC_HEROES);
    return app_.WaitForDialog(kTitle);
  }
  // Polls for up to 5000 ms until the handle no longer names a window.
  bool Closes(HWND dialog) {
    return e2e::WaitUntil([&] { return !IsWindow(dialog); }, 5000);
  }

  App app_;
};

TEST_F(Vote, OpensWithTitleCreditsAndNoCloseBox) {
  HWND vote = Open();
  ASSERT_TRUE(vote);
  const LONG style = GetWindowLongA(vote, GWL_STYLE);
  // Neither popup nor child, and with no system menu, so the title bar has no close box.
  EXPECT_EQ(style & (WS_POPUP | WS_SYSMENU | WS_CHILD), 0) << std::hex << style;
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << std::hex << style;  // overlapped: a title bar

  std::vector<std::string> children;
  // Children are listed in Z order as class, control ID and either "icon" or the quoted text, so
  // the expected list must follow that order.
  for (HWND child = GetWindow(vote, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const bool isIcon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
    children.push_back(e2e::ClassName(child) + " " + std::to_string(GetDlgCtrlID(child)) + " " +
                       (isIcon ? "icon" : "\"" + e2e::WindowText(child) + "\""));
  }
  const std::vector<std::string> expected = {
      "Static -1 icon",  // icon 2, the chip
      std::string("Static -1 \"") + kCredits + "\"",
      "Button 404 \" Ok je vote !\"",
      "Button 405 \" Non jamais !\"",
  };
  EXPECT_EQ(children, expected);
  // DM_GETDEFID puts the default ID in the low word and DC_HASDEFID in the high word, so OK must
  // be the default button.
  EXPECT_EQ(SendMessageA(vote, DM_GETDEFID, 0, 0), MAKELONG(IDC_VOTE_OK, DC_HASDEFID));
  // The buttons' pictures (the window icon cannot be read from another process under Wine).
  for (int button : {IDC_VOTE_OK, IDC_VOTE_NEVER}) {
    EXPECT_NE(SendDlgItemMessageA(vote, button, BM_GETIMAGE, IMAGE_ICON, 0), 0) << button;
  }
}

TEST_F(Vote, OnlyOkCloses) {
  HWND vote = Open();
  ASSERT_TRUE(vote);
  std::string text;
  // Two presses show that the refusal box comes back on every press, not just the first.
  for (int i = 0; i < 2; ++i) {
    app_.Click(IDC_VOTE_NEVER, vote);
    ASSERT_TRUE(app_.AnswerBox("Non Merci !", &text));
    EXPECT_EQ(text, kOutOfOrder);
  }
  SetForegroundWindow(vote);
  e2e::WaitUntil([&] { return GetForegroundWindow() == vote; }, 2000);
  app_.PressKeys({VK_MENU, VK_F4});
  ASSERT_TRUE(app_.AnswerBox("Petit malin...", &text));
  EXPECT_EQ(text, kNoEscape);

  SetForegroundWindow(vote);
  e2e::WaitUntil([&] { return GetForegroundWindow() == vote; }, 2000);
  // Escape, IDCANCEL, a double-click notification on OK and notification code 1 on the other
  // button must all be ignored.
  app_.PressKeys({VK_ESCAPE});
  app_.Click(IDCANCEL, vote);
  app_.Click(IDC_VOTE_OK, vote, BN_DOUBLECLICKED);
  app_.Click(IDC_VOTE_NEVER, vote, 1);
  // Commands are handled in order: the next box proves the ones before did nothing.
  app_.Click(IDC_VOTE_NEVER, vote);
  ASSERT_TRUE(app_.AnswerBox("Non Merci !"));
  EXPECT_TRUE(IsWindow(vote));
  // Once that box is answered none is left open, so the earlier commands raised no box of their
  // own.
  EXPECT_FALSE(app_.HasWindow("Non Merci !"));

  app_.Click(IDC_VOTE_OK, vote);
  EXPECT_TRUE(Closes(vote));
  // The main dialog goes on as before.
  app_.Click(IDC_GENERATE);
  // With R1 empty this status shows that the main dialog still handles commands.
  EXPECT_TRUE(app_.WaitStatus("Valeur de R1 manquante !")) << app_.Status();
}

TEST_F(Vote, SeveralStackAndEachEndsOnItsOwnOk) {
  HWND first = Open();
  ASSERT_TRUE(first);
  app_.Click(IDC_HEROES);  // the main dialog stays enabled
  HWND second = nullptr;
  // Waits up to 10 s for a vote dialog whose handle differs from the first.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] {
        for (HWND vote : VoteDialogs()) {
          if (vote != first) second = vote;
        }
        return second != nullptr;
      },
      10000));
  app_.Click(IDC_VOTE_OK, second);
  EXPECT_TRUE(Closes(second));
  EXPECT_TRUE(IsWindow(first));
  app_.Click(IDC_VOTE_OK, first);
  EXPECT_TRUE(Closes(first));
  // Both OKs closed their own dialogs and no vote dialog is left.
  EXPECT_TRUE(VoteDialogs().empty());
}

}  // namespace
