// The icon, owner and lone OK button of each message box the dialogs show,
// the icon read inside the program by box_probe.dll. Captions and texts are
// checked in each dialog's own scenarios.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "harness/driver.h"
#include "tests/unit/riddle/baton_bytes.h"

namespace {

using e2e::App;
using e2e::BoxSeen;
using e2e::IconKind;

const char kWonCaption[] = "Contragulations !";
const char kSaveTitle[] = "Selectione le fichier des batons crypt\xE9" "es ou entre ton nom !";

// A dialog whose boxes it owns: the main dialog's button that opens it and
// its own button that closes it (none for the main dialog itself).
struct Owner {
  const char* title;
  int openButton;
  int closeButton;
};
const Owner kMain = {"Voltamire", 0, 0};
const Owner kVote = {"Votez BDE KZ313 !!!", IDC_HEROES, IDC_VOTE_OK};
const Owner kRiddle = {"Enigme ={)", IDC_RIDDLE, IDC_LOL};

// What follows the box once answered.
enum class After {
  kOwnerStays,         // closed with its own button
  kOwnerCloses,        // the riddle closes by itself once a bâton is recorded
  kSaveDialogFollows,  // the right answer's save dialog: cancelled, then the riddle closes
};

struct BoxCase {
  const char* name;
  const Owner& owner;
  // Makes the box appear; the owner is open (any box before it is answered here).
  std::function<void(const App&, HWND owner)> trigger;
  const char* caption;
  UINT icon;
  After after;
};

void Answer(const App& app, HWND riddle, const char* text) {
  e2e::SetControlText(riddle, IDC_ANSWER, text);
  app.Click(IDC_ANSWER_KNOWN, riddle);
}

// A right answer, its first box answered, and `path` given to the save dialog.
void WinInto(const App& app, HWND riddle, const std::string& path) {
  Answer(app, riddle, "117");
  ASSERT_TRUE(app.AnswerBox(kWonCaption));
  ASSERT_TRUE(app.SaveAs(kSaveTitle, path));
}

TEST(MessageBoxes, EachShowsItsIconAndOnlyOkAndBelongsToItsDialog) {
  e2e::TempFolder folder;
  const std::string bob = batontest::Scrambled(batontest::Payload().U16(2012).Text("Bob").U8(0));
  const BoxCase cases[] = {
      {"close refused", kMain, [](const App&, HWND main) { PostMessageA(main, WM_CLOSE, 0, 0); },
       "Echec !", MB_ICONWARNING, After::kOwnerStays},
      {"low current", kMain,
       [](const App& app, HWND) {
         app.SetText(IDC_R1, "1k");
         app.SetText(IDC_VOUT, "6");
         app.SetText(IDC_IOUT, "0.05");
         app.Click(IDC_GENERATE);
       },
       "Attention !", MB_ICONWARNING, After::kOwnerStays},
      {"vote refused", kVote, [](const App& app, HWND vote) { app.Click(IDC_VOTE_NEVER, vote); },
       "Non Merci !", MB_ICONERROR, After::kOwnerStays},
      {"vote not closed", kVote, [](const App&, HWND vote) { PostMessageA(vote, WM_CLOSE, 0, 0); },
       "Petit malin...", MB_ICONWARNING, After::kOwnerStays},
      {"answer too short", kRiddle, [](const App& app, HWND riddle) { Answer(app, riddle, "7"); },
       "...", MB_ICONEXCLAMATION, After::kOwnerStays},
      {"wrong answer", kRiddle, [](const App& app, HWND riddle) { Answer(app, riddle, "118"); },
       "eh non...", MB_ICONERROR, After::kOwnerStays},
      {"right answer", kRiddle, [](const App& app, HWND riddle) { Answer(app, riddle, "117"); },
       kWonCaption, MB_ICONINFORMATION, After::kSaveDialogFollows},
      {"award into a new file", kRiddle,
       [&](const App& app, HWND riddle) { WinInto(app, riddle, folder.Path("pseudo.bat")); },
       kWonCaption, MB_ICONINFORMATION, After::kOwnerCloses},
      {"award added to a file", kRiddle,
       [&](const App& app, HWND riddle) {
         e2e::WriteFileBytes(folder.Path("bob.bat"), bob);
         WinInto(app, riddle, folder.Path("bob.bat"));
       },
       kWonCaption, MB_ICONINFORMATION, After::kOwnerCloses},
  };

  App app;
  ASSERT_TRUE(app.Start()) << "status: " << app.Status();
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << ": \"" << c.caption << '"');
    HWND owner = app.MainDialog();
    if (c.owner.openButton) {
      app.Click(c.owner.openButton);
      owner = app.WaitForDialog(c.owner.title);
      ASSERT_TRUE(owner);
    }
    c.trigger(app, owner);

    BoxSeen seen;
    ASSERT_TRUE(app.AnswerBox(c.caption, &seen));
    EXPECT_EQ(IconKind(seen.icon), IconKind(c.icon));
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
    EXPECT_EQ(seen.owner, owner);

    if (c.after == After::kSaveDialogFollows) {
      HWND save = app.WaitForDialog(kSaveTitle);
      ASSERT_TRUE(save);
      PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else if (c.after == After::kOwnerStays && c.owner.closeButton) {
      app.Click(c.owner.closeButton, owner);
    }
    ASSERT_TRUE(e2e::WaitUntil(
        [&] { return e2e::TopLevelWindows(app.ProcessId(), "#32770").size() == 1; }, 10000))
        << "a dialog or box is left open";
  }
}

}  // namespace
