// The riddle dialog and the award of a bâton, driven through the real program
// and the real save dialog; the bâton files live in a temporary folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "riddle/baton_file.h"
#include "tests/e2e/driver.h"
#include "tests/unit/riddle/baton_bytes.h"

namespace {

using batontest::Payload;
using batontest::Scrambled;
using e2e::App;
using e2e::TempFolder;

const char kCaption[] = "Enigme ={)";
const char kBoxCaption[] = "Contragulations !";
const char kSaveTitle[] = "Selectione le fichier des batons crypt\xE9" "es ou entre ton nom !";
const char kWon[] =
    "Bien jou\xE9 vous avez gagn\xE9 1 baton !\nSelectionnez maintenant le fichier o\xF9 est "
    "crypt\xE9 votre nombre de b\xE2tons... Si vous n'en n'avez pas encore indiquez juste votre "
    "surnom il sera stock\xE9 dans le fichier cr\xE9\xE9" "e !";
const char kWonStatus[] = "Bien jou\xE9 vous avez gagn\xE9 1 b\xE2ton !";
const char kTooShort[] = "Stupid : Tu n'as rien entr\xE9...";
const char kNotWritten[] = "Des forces occultes (Avast) emp\xEA" "che le fichier de s'\xE9" "crire...";
const char kMarker[] = "-";

// Children of a dialog in template order: class and text ("icon" for an
// icon static that shows one).
std::vector<std::string> Children(HWND dialog) {
  std::vector<std::string> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const bool isIcon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
                        e2e::ClassName(child) == "Static";
    const bool hasIcon = isIcon && SendMessageA(child, STM_GETICON, 0, 0) != 0;
    children.push_back(e2e::ClassName(child) + " " +
                       (isIcon ? (hasIcon ? "icon" : "no icon") : "\"" + e2e::WindowText(child) + "\""));
  }
  return children;
}

class Riddle : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(app_.Start()) << "status: " << app_.Status(); }
  void TearDown() override { app_.DismissStrayWindows(); }

  // Opens the riddle dialog with the main dialog's " Enigme" button.
  HWND Open() {
    app_.Click(IDC_RIDDLE);
    return app_.WaitForDialog(kCaption);
  }
  void Answer(HWND riddle, const std::string& text) {
    e2e::SetControlText(riddle, IDC_ANSWER, text);
    app_.Click(IDC_ANSWER_KNOWN, riddle);
  }
  // A right answer, up to the save dialog.
  void Win(HWND riddle, const std::string& answer) {
    Answer(riddle, answer);
    std::string text;
    ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text));
    EXPECT_EQ(text, kWon);
    EXPECT_TRUE(app_.WaitStatus(kWonStatus)) << app_.Status();
  }
  bool Closes(HWND riddle) {
    return e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000);
  }
  // Only the main dialog is left: no box, no side dialog.
  bool OnlyMainDialog() const {
    return e2e::TopLevelWindows(app_.ProcessId(), "#32770").size() == 1;
  }

  App app_;
};

TEST_F(Riddle, OpensWithItsControlsFocusOnTheAnswerAndEnterOnTheAnswerButton) {
  HWND riddle = Open();
  ASSERT_TRUE(riddle);
  const LONG style = GetWindowLongA(riddle, GWL_STYLE);
  for (LONG bit : {LONG(WS_POPUP), LONG(WS_CAPTION), LONG(WS_SYSMENU), LONG(WS_MINIMIZEBOX)}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  const std::vector<std::string> expected = {
      "Static icon",  // the system's question mark
      "Static \"Quel nombre de permet de cracker ?\"",
      "Static \"(0x answer)\"",
      "Edit \"\"",
      "Button \" Je connais la r\xE9ponse !\"",
      "Button \" lol\"",
  };
  EXPECT_EQ(Children(riddle), expected);
  EXPECT_TRUE(e2e::WaitUntil([&] { return app_.Focus() == GetDlgItem(riddle, IDC_ANSWER); }, 3000));
  EXPECT_EQ(SendMessageA(riddle, DM_GETDEFID, 0, 0), MAKELONG(IDC_ANSWER_KNOWN, DC_HASDEFID));
  // The buttons' pictures (the window icon cannot be read from another process under Wine).
  for (int button : {IDC_ANSWER_KNOWN, IDC_LOL}) {
    EXPECT_NE(SendDlgItemMessageA(riddle, button, BM_GETIMAGE, IMAGE_ICON, 0), 0) << button;
  }

  // Enter in the answer field is a click on the answer button.
  e2e::SetControlText(riddle, IDC_ANSWER, "7");
  SetForegroundWindow(riddle);
  e2e::WaitUntil([&] { return GetForegroundWindow() == riddle; }, 2000);
  app_.PressKeys({VK_RETURN});
  std::string text;
  ASSERT_TRUE(app_.AnswerBox("...", &text));
  EXPECT_EQ(text, kTooShort);
  EXPECT_TRUE(app_.WaitStatus(kTooShort));
}

struct WrongCase {
  const char* typed;
  const char* boxCaption;  // null: no box
  const char* boxText;
  const char* status;
};

TEST_F(Riddle, WrongAnswersGetTheirRepliesAndTheDialogStaysWithTheText) {
  const char* const wrong = "Mauvaise r\xE9ponse...";
  const char* const failed = "Echec : Vous n'avez pas reussi \xE0 r\xE9pondre...";
  const WrongCase cases[] = {
      {"", "...", kTooShort, kTooShort},
      {"7", "...", kTooShort, kTooShort},
      {"42", nullptr, nullptr, "Eh oh c'est pas le BDE Vortigo ici !"},
      {"HAP", nullptr, nullptr, "Go R+V :hap:"},
      {"118", "eh non...", wrong, failed},
      {" 117", "eh non...", wrong, failed},
  };
  HWND riddle = Open();
  ASSERT_TRUE(riddle);
  for (const WrongCase& c : cases) {
    app_.SetText(IDC_STATUS, kMarker);
    Answer(riddle, c.typed);
    if (c.boxCaption) {
      std::string text;
      ASSERT_TRUE(app_.AnswerBox(c.boxCaption, &text)) << '"' << c.typed << '"';
      EXPECT_EQ(text, c.boxText) << '"' << c.typed << '"';
    }
    EXPECT_TRUE(app_.WaitStatus(c.status)) << '"' << c.typed << "\" status: " << app_.Status();
    EXPECT_TRUE(IsWindow(riddle)) << '"' << c.typed << '"';
    EXPECT_EQ(e2e::WindowText(GetDlgItem(riddle, IDC_ANSWER)), c.typed);
  }
}

TEST_F(Riddle, EscapeDoesNothingCloseBoxClosesLolClosesWithItsStatus) {
  HWND riddle = Open();
  ASSERT_TRUE(riddle);
  app_.SetText(IDC_STATUS, kMarker);
  SetForegroundWindow(riddle);
  e2e::WaitUntil([&] { return GetForegroundWindow() == riddle; }, 2000);
  app_.PressKeys({VK_ESCAPE});
  app_.Click(IDCANCEL, riddle);
  app_.Click(IDC_LOL, riddle, BN_DOUBLECLICKED);  // a non-zero code does nothing
  Sleep(300);
  EXPECT_TRUE(IsWindow(riddle));
  EXPECT_EQ(app_.Status(), kMarker);

  PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
  EXPECT_TRUE(Closes(riddle));
  EXPECT_TRUE(OnlyMainDialog());
  EXPECT_EQ(app_.Status(), kMarker);

  riddle = Open();
  ASSERT_TRUE(riddle);
  app_.Click(IDC_LOL, riddle);
  EXPECT_TRUE(Closes(riddle));
  EXPECT_EQ(app_.Status(), "C'est tout ? pas de r\xE9ponse plus constructive ?");
}

TEST_F(Riddle, RightAnswerCreatesAFileNamedAfterItThenRefusesASecondBaton) {
  TempFolder folder;
  const std::string path = folder.Path("pseudo.bat");
  SYSTEMTIME before;
  GetLocalTime(&before);

  HWND riddle = Open();
  ASSERT_TRUE(riddle);
  Win(riddle, "0X75");
  HWND save = app_.WaitForDialog(kSaveTitle);
  ASSERT_TRUE(save) << "no save dialog";
  EXPECT_EQ(e2e::WindowText(GetDlgItem(save, 0x470)), "B\xE2tons Files");  // file type list
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(save, 0x410)));                  // no read-only box
  ASSERT_TRUE(app_.SaveAs(kSaveTitle, path));
  std::string text;
  ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text));
  EXPECT_EQ(text,
            "pseudo.bat vous avez d\xE9sormais 1 b\xE2ton dans votre fichier \xE0 b\xE2tons... La "
            "course est lanc\xE9 au meilleurs b\xE2tonneurs !");
  EXPECT_TRUE(Closes(riddle));
  EXPECT_EQ(app_.Status(), kWonStatus);
  EXPECT_EQ(folder.Listing(), "pseudo.bat");

  FILE* in = fopen(path.c_str(), "rb");
  ASSERT_TRUE(in);
  BatonFile file;
  ASSERT_EQ(ReadBatonFile(in, &file), kBatonFileRead);
  fclose(in);
  EXPECT_STREQ(file.owner, "pseudo.bat");
  ASSERT_EQ(file.count, 1u);
  const BatonRecord& record = file.records[0];
  EXPECT_STREQ(record.riddleId, "Voltamire");
  EXPECT_STREQ(record.question, "Quel nombre de permet de cracker ?");
  EXPECT_STREQ(record.author, "Quarvel");
  EXPECT_STREQ(record.answer, "0X75");  // as typed, capitals kept
  EXPECT_EQ(record.time.wYear, before.wYear);
  EXPECT_EQ(record.time.wMonth, before.wMonth);
  FreeBatonFile(&file);

  // The same riddle again into the same file.
  const std::string bytes = e2e::ReadFileBytes(path);
  riddle = Open();
  ASSERT_TRUE(riddle);
  Win(riddle, "75");
  ASSERT_TRUE(app_.SaveAs(kSaveTitle, path));
  EXPECT_TRUE(app_.WaitStatus("D\xE9sol\xE9 seul 1 b\xE2ton par \xE9nigme est autoris\xE9..."))
      << app_.Status();
  EXPECT_TRUE(Closes(riddle));
  EXPECT_TRUE(OnlyMainDialog());
  EXPECT_EQ(e2e::ReadFileBytes(path), bytes);
  EXPECT_EQ(folder.Listing(), "pseudo.bat");
}

enum class Hold { kNone, kShareRead, kNoSharing, kReadOnly };

struct ExistingCase {
  const char* name;
  std::string bytes;
  Hold hold;
  const char* box;     // the "Contragulations !" text, or null
  const char* status;  // the status line afterwards
};

TEST_F(Riddle, ExistingFilesGetOneMoreBatonOrStayByteForByteUnchanged) {
  const std::string bob = Scrambled(Payload().U16(2012).Text("Bob").U8(0));
  const ExistingCase cases[] = {
      {"bob", bob, Hold::kNone, "Bob + 1 b\xE2ton pour vous !\nVous avez au total : 1 b\xE2tons !",
       kWonStatus},
      {"notes.txt", "just some notes\r\n", Hold::kNone, nullptr,
       "Ce fichier n'est pas un fichier de b\xE2tons BDE KZ313..."},
      {"shared.bat", bob, Hold::kShareRead, nullptr, kNotWritten},
      {"locked.bat", bob, Hold::kNoSharing, nullptr, kNotWritten},
      {"readonly.bat", bob, Hold::kReadOnly, nullptr, kNotWritten},
  };
  for (const ExistingCase& c : cases) {
    TempFolder folder;
    const std::string path = folder.Path(c.name);
    e2e::WriteFileBytes(path, c.bytes);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.hold == Hold::kShareRead || c.hold == Hold::kNoSharing) {
      held = CreateFileA(path.c_str(), GENERIC_READ, c.hold == Hold::kShareRead ? FILE_SHARE_READ : 0,
                         nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name;
    }
    if (c.hold == Hold::kReadOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);

    HWND riddle = Open();
    ASSERT_TRUE(riddle) << c.name;
    Win(riddle, "117");
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, path)) << c.name;
    if (c.box) {
      std::string text;
      ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text)) << c.name;
      EXPECT_EQ(text, c.box) << c.name;
    }
    EXPECT_TRUE(app_.WaitStatus(c.status)) << c.name << " status: " << app_.Status();
    EXPECT_TRUE(Closes(riddle)) << c.name;
    EXPECT_TRUE(OnlyMainDialog()) << c.name;
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    EXPECT_EQ(folder.Listing(), c.name) << "a temporary file was left";
    if (c.box) {
      FILE* in = fopen(path.c_str(), "rb");
      ASSERT_TRUE(in);
      BatonFile file;
      EXPECT_EQ(ReadBatonFile(in, &file), kBatonFileRead);
      fclose(in);
      EXPECT_STREQ(file.owner, "Bob");
      EXPECT_EQ(file.count, 1u);
      FreeBatonFile(&file);
    } else {
      EXPECT_EQ(e2e::ReadFileBytes(path), c.bytes) << c.name;
    }
  }
}

TEST_F(Riddle, CancellingTheSaveDialogClosesTheRiddleAndWritesNothing) {
  TempFolder folder;
  HWND riddle = Open();
  ASSERT_TRUE(riddle);
  Win(riddle, "0x75");
  HWND save = app_.WaitForDialog(kSaveTitle);
  ASSERT_TRUE(save);
  SendMessageTimeoutA(e2e::FileNameField(save), WM_SETTEXT, 0,
                      reinterpret_cast<LPARAM>(folder.Path("typed.bat").c_str()), SMTO_ABORTIFHUNG,
                      5000, nullptr);
  PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(Closes(riddle));
  EXPECT_TRUE(OnlyMainDialog());
  EXPECT_EQ(app_.Status(), kWonStatus);
  EXPECT_EQ(folder.Listing(), "");
}

}  // namespace
