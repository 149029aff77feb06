// The riddle dialog and the award of a bâton, driven through the real program
// and the real save dialog; the bâton files live in a temporary folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "riddle/baton_file.h"
#include "harness/driver.h"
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
const char kNotSaved[] = "Echec : ton b\xE2ton n'a pas \xE9t\xE9 enregistr\xE9...";
const char kMarker[] = "-";

// The "Contragulations !" text for a new file named `owner`.
std::string CreatedText(const std::string& owner) {
  return owner +
         " vous avez d\xE9sormais 1 b\xE2ton dans votre fichier \xE0 b\xE2tons... La course est "
         "lanc\xE9 au meilleurs b\xE2tonneurs !";
}

// The count of the bâton file at `path`, or -1 if it does not read.
long BatonCount(const std::string& path) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return -1;
  BatonFile file;
  const int code = ReadBatonFile(in, &file);
  fclose(in);
  if (code != kBatonFileRead) return -1;
  const long count = static_cast<long>(file.count);
  FreeBatonFile(&file);
  return count;
}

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

// Paths of the files (not folders) under `folder`, at any depth, separated by '|'.
std::string FilesUnder(const std::string& folder) {
  std::string files;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    const std::string more =
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FilesUnder(path) : path;
    if (!more.empty()) files += (files.empty() ? "" : "|") + more;
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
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
  // A right answer, then the save dialog, once open.
  HWND WinUpToTheSaveDialog() {
    HWND riddle = Open();
    if (!riddle) return nullptr;
    Win(riddle, "117");
    return app_.WaitForDialog(kSaveTitle);
  }
  // Shows `folder` in the save dialog (typed as a name, then Save).
  void GoToFolder(HWND save, const std::string& folder) {
    HWND field = e2e::FileNameField(save);
    SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()),
                        SMTO_ABORTIFHUNG, 5000, nullptr);
    PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(save, IDOK)));
    e2e::WaitUntil([&] { return e2e::WindowText(field).empty(); }, 5000);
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

// Folders a user may well have: accents and blanks, and deep ones near the
// longest path the save dialog gives (259 characters).
TEST_F(Riddle, SavesIntoAccentedFoldersWithBlanksAndFoldersOf250Characters) {
  struct Case {
    std::string folder;  // under the temporary folder; '\' between levels
    size_t length;       // of the folder's full path, 0: as it comes
    const char* name;
  };
  const Case cases[] = {
      {"Mes b\xE2tons \xE0 moi\\Ann\xE9" "e 2012 (\xE9t\xE9)", 0, "Zo\xE9 B\xE2tonneur.bat"},
      {"", 250, "b.bat"},
  };
  for (const Case& c : cases) {
    TempFolder root;
    std::string relative = c.folder;
    for (size_t at = root.Root().size(); at + 1 < c.length;) {  // levels of at most 90
      const size_t part = std::min<size_t>(90, c.length - at - 1);
      relative += (relative.empty() ? "" : "\\") + std::string(part, 'd');
      at += part + 1;
    }
    const std::string folder = root.MakeFolder(relative);
    if (c.length) {
      ASSERT_EQ(folder.size(), c.length);
    }
    const std::string path = folder + "\\" + c.name;
    HWND riddle = Open();
    ASSERT_TRUE(riddle) << path;
    Win(riddle, "117");
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, path)) << path;
    std::string text;
    ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text)) << path << " status: " << app_.Status();
    EXPECT_EQ(text, CreatedText(c.name)) << path;
    EXPECT_TRUE(Closes(riddle)) << path;
    EXPECT_EQ(TempFolder::ListFolder(folder), c.name) << path;
    EXPECT_EQ(BatonCount(path), 1) << path;
  }
}

// A name given in the save dialog as a user gives it, typed key by key or
// pasted with Ctrl+V, then Enter, while the dialog shows another folder: a
// full path up to 259 characters saves exactly there, under the typed name as
// nickname; a relative name saves in the folder shown; a name that does not
// fit is refused whole with the failure box, never cut into another path.
// (Unchecked, Wine's dialog overflows its buffers on such names.)
TEST_F(Riddle, NamesTypedOrPastedIntoTheSaveDialogAreTakenAsWrittenOrRefusedWhole) {
  TempFolder root;
  const std::string shown = root.MakeFolder("shown");
  std::string relative;  // a folder whose full path has 250 characters, in levels of at most 90
  for (size_t at = root.Root().size(); at + 1 < 250;) {
    const size_t part = std::min<size_t>(90, 250 - at - 1);
    relative += (relative.empty() ? "" : "\\") + std::string(part, 'd');
    at += part + 1;
  }
  const std::string deep = root.MakeFolder(relative);
  ASSERT_EQ(deep.size(), 250u);
  struct Case {
    const char* what;
    std::string typed;
    std::string savedAs;  // empty: refused
    std::string nickname;
  } const cases[] = {
      {"full path of 257 characters", deep + "\\b\xE2tons", deep + "\\b\xE2tons", "b\xE2tons"},
      {"relative name", "Zo\xE9 b\xE2tons", shown + "\\Zo\xE9 b\xE2tons", "Zo\xE9 b\xE2tons"},
      {"full path of 260 characters", deep + "\\" + std::string(9, 'x'), "", ""},
      {"relative name beyond the folder shown", std::string(259 - shown.size(), 'y'), "", ""},
  };
  for (const bool pasted : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (pasted ? ", pasted" : ", typed");
      HWND save = WinUpToTheSaveDialog();
      ASSERT_TRUE(save) << what;
      GoToFolder(save, shown);
      SetForegroundWindow(save);
      e2e::WaitUntil([&] { return GetForegroundWindow() == save; }, 2000);
      // An empty name field, then into it with a click, as a user would:
      // Wine's dialog may keep the folder's path there once it has gone to
      // it, and the focus may sit in the file list.
      HWND field = e2e::FileNameField(save);
      SendMessageTimeoutA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_ABORTIFHUNG, 5000, nullptr);
      // A click that comes while the window manager is still bringing the
      // dialog to the front may only activate it: click again, as a user
      // would who sees no caret.
      auto focused = [&] { return app_.Focus() == field || GetParent(app_.Focus()) == field; };
      for (int click = 0; click < 4 && !focused(); ++click) {
        const RECT box = e2e::ScreenClientRect(field);
        e2e::ClickAt(box.left + (box.bottom - box.top), (box.top + box.bottom) / 2);
        e2e::WaitUntil(focused, 750);
      }
      ASSERT_TRUE(focused()) << what << ": the name field did not take the focus";
      if (pasted) {
        ASSERT_TRUE(e2e::SetClipboardText(c.typed)) << what;
        app_.PressKeys({VK_CONTROL, 'V'});
      } else {
        app_.Type(c.typed);
      }
      e2e::WaitUntil([&] { return e2e::WindowText(field).size() >= c.typed.size(); }, 10000);
      EXPECT_EQ(e2e::WindowText(field), c.typed) << what;
      app_.PressKeys({VK_RETURN});
      std::string text;
      if (!c.savedAs.empty()) {
        ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text)) << what << " status: " << app_.Status();
        EXPECT_EQ(text, CreatedText(c.nickname)) << what;
        EXPECT_EQ(BatonCount(c.savedAs), 1) << what;
        DeleteFileA(c.savedAs.c_str());
      } else {
        ASSERT_TRUE(app_.AnswerBox("Oups...", &text)) << what << " status: " << app_.Status();
        EXPECT_TRUE(app_.WaitStatus(kNotSaved)) << what << " status: " << app_.Status();
      }
      EXPECT_TRUE(e2e::WaitUntil([&] { return OnlyMainDialog(); }, 5000)) << what;
      // Nothing anywhere else: no file under a name cut from the typed one.
      EXPECT_EQ(FilesUnder(root.Root()), "") << what;
    }
  }
}

// A save dialog that fails (here given a name beyond its buffer, which a
// program can still set where typing cannot) is told; the status line does
// not keep the win, and nothing is written.
TEST_F(Riddle, ASaveDialogThatFailsIsToldAndTheWinLeavesTheStatusLine) {
  for (size_t total : {260u, 261u, 264u}) {
    TempFolder folder;
    const std::string what = std::to_string(total) + " characters in all";
    HWND save = WinUpToTheSaveDialog();
    ASSERT_TRUE(save) << what;
    const std::string tooLong = folder.Path(std::string(total - folder.Root().size() - 1, 'x'));
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, tooLong)) << what;
    std::string text;
    ASSERT_TRUE(app_.AnswerBox("Oups...", &text)) << what << " status: " << app_.Status();
    EXPECT_EQ(text,
              "La fen\xEAtre de choix du fichier a plant\xE9...\nTon b\xE2ton n'a pas \xE9t\xE9 "
              "enregistr\xE9, r\xE9" "essaie avec un nom plus court !") << what;
    EXPECT_TRUE(app_.WaitStatus(kNotSaved)) << what << " status: " << app_.Status();
    EXPECT_TRUE(e2e::WaitUntil([&] { return OnlyMainDialog(); }, 5000)) << what;
    EXPECT_EQ(folder.Listing(), "") << what;
  }
}

// A tmpfs of 64 KB mounted on a folder (root only): a full disk, then if
// asked a read-only one. Unmounted when done.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : unixFolder_(e2e::UnixPath(folder)) {
    mounted_ = !unixFolder_.empty() &&
               e2e::RunUnixShell("mount -t tmpfs -o size=64k voltamire-e2e '" + unixFolder_ + "'",
                                 10000, &error_);
  }
  ~SmallDisk() {
    if (mounted_) e2e::RunUnixShell("umount -l '" + unixFolder_ + "'", 10000);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }
  // Fills what is left with a file "filler".
  bool Fill() {
    return e2e::RunUnixShell("dd if=/dev/zero of='" + unixFolder_ +
                             "/filler' bs=1024 2>/dev/null; test $(df --output=avail '" +
                             unixFolder_ + "' | tail -n 1) -eq 0", 10000, &error_);
  }
  bool MakeReadOnly() {
    return e2e::RunUnixShell("mount -o remount,ro '" + unixFolder_ + "'", 10000, &error_);
  }

 private:
  std::string unixFolder_;
  std::string error_;
  bool mounted_ = false;
};

TEST_F(Riddle, AFullDiskOrAReadOnlyFolderLeavesTheFileAsItWasAndSaysSo) {
  const std::string bob = Scrambled(Payload().U16(2012).Text("Bob").U8(0));
  struct Case {
    const char* what;
    bool readOnly;
    const char* name;
    bool exists;
  } const cases[] = {
      {"full disk, existing file", false, "bob.bat", true},
      {"full disk, new file", false, "new.bat", false},
      {"read-only folder, existing file", true, "bob.bat", true},
      {"read-only folder, new file", true, "new.bat", false},
  };
  for (const Case& c : cases) {
    TempFolder root;
    const std::string folder = root.MakeFolder("disk");
    SmallDisk disk(folder);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk can be mounted here: " << disk.Error();
    const std::string path = folder + "\\" + c.name;
    if (c.exists) e2e::WriteFileBytes(path, bob);
    ASSERT_TRUE(c.readOnly ? disk.MakeReadOnly() : disk.Fill()) << c.what << ": " << disk.Error();
    const std::string before = TempFolder::ListFolder(folder);

    HWND riddle = Open();
    ASSERT_TRUE(riddle) << c.what;
    Win(riddle, "117");
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, path)) << c.what;
    EXPECT_TRUE(app_.WaitStatus(kNotWritten)) << c.what << " status: " << app_.Status();
    EXPECT_TRUE(Closes(riddle)) << c.what;
    EXPECT_TRUE(OnlyMainDialog()) << c.what;
    EXPECT_EQ(TempFolder::ListFolder(folder), before) << c.what;
    if (c.exists) {
      EXPECT_EQ(e2e::ReadFileBytes(path), bob) << c.what;
    }
  }
}

// The program killed while it writes, the flush slowed down as on a slow
// disk (strace delays fsync) so that the kill lands between the write and the
// move into place: the target stays as it was, and the next award into the
// same folder (into "bob") leaves only the user's files there.
TEST_F(Riddle, AKillDuringTheSaveLeavesTheTargetAndTheNextAwardCleansUp) {
  const std::string bob = Scrambled(Payload().U16(2012).Text("Bob").U8(0));
  struct Case {
    const char* killedIn;  // the save that is killed
    const char* afterKill;  // the folder's files then
  } const cases[] = {
      {"bob", "bob|bob.~voltamire|notes.txt"},
      {"new.bat", "bob|new.bat.~voltamire|notes.txt"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TempFolder scratch;
    e2e::WriteFileBytes(folder.Path("bob"), bob);
    e2e::WriteFileBytes(folder.Path("notes.txt"), "mes notes\r\n");
    const std::string userFiles = folder.Listing();
    const std::string straceLog = e2e::UnixPath(scratch.Path("strace.log"));
    // The program's Unix process: named after the program, in this Wine prefix.
    const std::string slowFlush =
        "for p in /proc/[0-9]*; do "
        "  [ $(cat $p/comm 2>/dev/null) = voltamire.exe ] || continue; "
        "  tr '\\000' '\\n' < $p/environ | grep -qx WINEPREFIX=$WINEPREFIX || continue; "
        "  strace -f -p ${p#/proc/} -e trace=fsync,fdatasync "
        "    -e inject=fsync,fdatasync:delay_enter=5000000 -o /dev/null 2> '" + straceLog + "' & "
        "  for i in $(seq 100); do grep -q attached '" + straceLog + "' && exit 0; sleep 0.1; done; "
        "done; exit 1";
    std::string output;
    if (!e2e::RunUnixShell("command -v strace", 10000, &output)) {
      GTEST_SKIP() << "strace is needed to slow the flush down";
    }

    HWND riddle = Open();
    ASSERT_TRUE(riddle) << c.killedIn;
    Win(riddle, "117");
    // Traced only from the save dialog on: a traced program is slow throughout.
    ASSERT_TRUE(app_.WaitForDialog(kSaveTitle)) << c.killedIn;
    ASSERT_TRUE(e2e::RunUnixShell(slowFlush, 20000, &output))
        << output << e2e::ReadFileBytes(scratch.Path("strace.log"));
    const std::string temporary = folder.Path(std::string(c.killedIn) + ".~voltamire");
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, folder.Path(c.killedIn))) << c.killedIn;
    // Written in full (longer than the old file), waiting for the flush.
    const bool written = e2e::WaitUntil(
        [&] {
          WIN32_FILE_ATTRIBUTE_DATA data;
          return GetFileAttributesExA(temporary.c_str(), GetFileExInfoStandard, &data) &&
                 data.nFileSizeLow > bob.size();
        },
        10000);
    app_.Kill();
    ASSERT_TRUE(written) << c.killedIn << ": no temporary file written; folder: " << folder.Listing();
    EXPECT_EQ(e2e::ReadFileBytes(folder.Path("bob")), bob) << c.killedIn;
    EXPECT_EQ(folder.Listing(), c.afterKill) << c.killedIn;

    ASSERT_TRUE(app_.Start()) << c.killedIn;
    riddle = Open();
    ASSERT_TRUE(riddle) << c.killedIn;
    Win(riddle, "117");
    ASSERT_TRUE(app_.SaveAs(kSaveTitle, folder.Path("bob"))) << c.killedIn;
    std::string text;
    ASSERT_TRUE(app_.AnswerBox(kBoxCaption, &text)) << c.killedIn << " status: " << app_.Status();
    EXPECT_EQ(text, "Bob + 1 b\xE2ton pour vous !\nVous avez au total : 1 b\xE2tons !")
        << c.killedIn;
    EXPECT_EQ(folder.Listing(), userFiles) << c.killedIn;
    EXPECT_EQ(BatonCount(folder.Path("bob")), 1) << c.killedIn;
  }
}

}  // namespace
