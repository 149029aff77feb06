#include "riddle/award.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "riddle/riddle_text.h"
#include "tests/unit/riddle/baton_bytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using batontest::MakeTime;
using batontest::Payload;
using batontest::ReadAll;
using batontest::Scrambled;
using batontest::TempFolder;
using batontest::WriteAll;

const SYSTEMTIME kNow = MakeTime(2012, 5, 14, 12, 0, 30, 250, 1);

TEST(RiddleText, LowerAsciiFoldsOnlyAsciiCapitals) {
  char text[] = "0X75 HaP @[`{ \xC9\xE9 AZ";
  LowerAscii(text);
  EXPECT_STREQ(text, "0x75 hap @[`{ \xC9\xE9 az");
}

TEST(RiddleText, AppendTextChainsFromNull) {
  char* text = AppendText(nullptr, nullptr);
  EXPECT_STREQ(text, "");
  text = AppendText(AppendText(text, "bob"), " + 1");
  EXPECT_STREQ(text, "bob + 1");
  free(text);
}

struct AnswerCase {
  const char* typed;
  AnswerVerdict verdict;
};

TEST(RiddleAnswer, JudgesAsTypedAfterFoldingCapitals) {
  const AnswerCase cases[] = {
      {"", AnswerVerdict::kTooShort},      {"7", AnswerVerdict::kTooShort},
      {"0x75", AnswerVerdict::kRight},     {"0X75", AnswerVerdict::kRight},
      {"75", AnswerVerdict::kRight},       {"117", AnswerVerdict::kRight},
      {" 117", AnswerVerdict::kWrong},     {"117 ", AnswerVerdict::kWrong},
      {"0x075", AnswerVerdict::kWrong},    {"118", AnswerVerdict::kWrong},
      {"42", AnswerVerdict::kNotVortigo},  {"hap", AnswerVerdict::kHap},
      {"HAP", AnswerVerdict::kHap},        {"hap!", AnswerVerdict::kWrong},
      {"\xC9" "75", AnswerVerdict::kWrong},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(static_cast<int>(JudgeAnswer(c.typed)), static_cast<int>(c.verdict))
        << '"' << c.typed << '"';
  }
}

TEST(RiddleAnswer, OwnerIsTheLastPathComponent) {
  const char* cases[][2] = {{"C:\\users\\me\\pseudo.bat", "pseudo.bat"},
                            {"Z:/tmp/dir\\mixed/name", "name"},
                            {"bare", "bare"},
                            {"C:\\dir\\", ""}};
  for (const auto& c : cases) EXPECT_STREQ(OwnerFromPath(c[0]), c[1]) << c[0];
}

TEST(RiddleAnswer, StatusTextsOfTheOutcomes) {
  EXPECT_EQ(AwardStatusText(AwardResult::kCreated), nullptr);
  EXPECT_EQ(AwardStatusText(AwardResult::kAdded), nullptr);
  EXPECT_STREQ(AwardStatusText(AwardResult::kLaterVersion),
               "La version de ce programme ne supporte que les fichier de l'ann\xE9" "e 2012");
  EXPECT_STREQ(AwardStatusText(AwardResult::kAltered),
               "Vous avez tentez de hacker le fichier malheuresement c'est rat\xE9" "e...");
  EXPECT_STREQ(AwardStatusText(AwardResult::kForeign),
               "Ce fichier n'est pas un fichier de b\xE2tons BDE KZ313...");
  EXPECT_STREQ(AwardStatusText(AwardResult::kAlreadyAwarded),
               "D\xE9sol\xE9 seul 1 b\xE2ton par \xE9nigme est autoris\xE9...");
  EXPECT_STREQ(AwardStatusText(AwardResult::kNotWritten),
               "Des forces occultes (Avast) emp\xEA" "che le fichier de s'\xE9" "crire...");
}

// Reads the bâton file at `path`; the caller frees it.
int ReadPath(const std::string& path, BatonFile* file) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) return 1;
  const int code = ReadBatonFile(in, file);
  fclose(in);
  return code;
}

std::string Message(const Award& award) {
  char* message = AwardMessage(award);
  std::string text = message ? message : "<none>";
  free(message);
  return text;
}

TEST(AwardFlow, NewFileGetsItsNameAsOwnerAndOneRecordWithTheAnswerAsTyped) {
  TempFolder folder;
  const std::string path = folder / "pseudo.bat";
  Award award = AwardBaton(path.c_str(), "0X75", kNow);
  ASSERT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kCreated));
  EXPECT_EQ(Message(award),
            "pseudo.bat vous avez d\xE9sormais 1 b\xE2ton dans votre fichier \xE0 b\xE2tons... "
            "La course est lanc\xE9 au meilleurs b\xE2tonneurs !");
  FreeAward(&award);
  EXPECT_EQ(folder.Listing(), "pseudo.bat");  // no temporary file left

  const std::string expected = Scrambled(Payload()
                                             .U16(2012)
                                             .Text("pseudo.bat")
                                             .U8(1)
                                             .Text("Voltamire")
                                             .Text("Quel nombre de permet de cracker ?")
                                             .Text("Quarvel")
                                             .Text("0X75")
                                             .Time(kNow)
                                             .U8(0));
  EXPECT_EQ(ReadAll(path), expected);
}

const Payload kBob = Payload().U16(2012).Text("Bob");

TEST(AwardFlow, ExistingFileGetsOneMoreRecordAndTheNewTotal) {
  const SYSTEMTIME earlier = MakeTime(2012, 1, 2, 3, 4, 5);
  struct Case {
    const char* what;
    Payload records;
    uint32_t total;
  } cases[] = {
      {"no records", Payload().U8(0), 1},
      {"no records, no closing flag", Payload(), 1},
      {"another riddle", Payload().Record("Autre", "x", earlier).U8(0), 2},
      {"the riddle id differs in case", Payload().Record("voltamire", "x", earlier), 2},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "bob";
    WriteAll(path, Scrambled(Payload(kBob).Then(c.records)));
    Award award = AwardBaton(path.c_str(), "117", kNow);
    ASSERT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kAdded)) << c.what;
    EXPECT_EQ(Message(award), "Bob + 1 b\xE2ton pour vous !\nVous avez au total : " +
                                  std::to_string(c.total) + " b\xE2tons !")
        << c.what;
    FreeAward(&award);
    EXPECT_EQ(folder.Listing(), "bob") << c.what;

    BatonFile read;
    ASSERT_EQ(ReadPath(path, &read), kBatonFileRead) << c.what;
    ASSERT_EQ(read.count, c.total) << c.what;
    EXPECT_STREQ(read.owner, "Bob");
    EXPECT_STREQ(read.records[0].answer, c.total == 1 ? "117" : "x") << c.what;
    EXPECT_STREQ(read.records[c.total - 1].riddleId, "Voltamire") << c.what;
    EXPECT_STREQ(read.records[c.total - 1].answer, "117") << c.what;
    FreeBatonFile(&read);
  }
}

TEST(AwardFlow, RefusedFilesAreLeftByteForByteUnchanged) {
  struct Case {
    const char* what;
    std::string bytes;
    AwardResult result;
  } cases[] = {
      {"already holds this riddle",
       Scrambled(Payload(kBob).Record("Autre", "a", kNow).Record("Voltamire", "75", kNow).U8(0)),
       AwardResult::kAlreadyAwarded},
      {"not a baton file", "@echo off\r\n", AwardResult::kForeign},
      {"empty file", "", AwardResult::kForeign},
      {"later version", Scrambled(Payload().U16(2015).Text("Bob").U8(0)), AwardResult::kLaterVersion},
      {"other key", Scrambled(Payload(kBob).U8(0), "0therKy"), AwardResult::kAltered},
      {"cut inside a record", Scrambled(Payload(kBob).U8(1).Text("Volta")).substr(0, 20),
       AwardResult::kAltered},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "file.bat";
    WriteAll(path, c.bytes);
    Award award = AwardBaton(path.c_str(), "0x75", kNow);
    EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(c.result)) << c.what;
    EXPECT_EQ(Message(award), "<none>") << c.what;
    FreeAward(&award);
    EXPECT_EQ(ReadAll(path), c.bytes) << c.what;
    EXPECT_EQ(folder.Listing(), "file.bat") << c.what;
  }
}

TEST(AwardFlow, UnwritableFolderReportsNotWrittenAndCreatesNothing) {
  TempFolder folder;
  const std::string path = folder / "missing" + "/pseudo.bat";
  Award award = AwardBaton(path.c_str(), "75", kNow);
  EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten));
  EXPECT_EQ(Message(award), "<none>");
  FreeAward(&award);
  EXPECT_EQ(folder.Listing(), "");
}

#ifdef _WIN32

// Another process holds the file open; `share` is what it lets others do.
struct HeldFileCase {
  const char* what;
  DWORD share;
};

TEST(AwardFlow, FileThatCannotBeReplacedIsLeftIntact) {
  const std::string bytes = Scrambled(Payload(kBob).U8(0));
  const HeldFileCase cases[] = {
      {"held without sharing (cannot even be read)", 0},
      {"held with read sharing only (cannot be replaced)", FILE_SHARE_READ},
  };
  for (const HeldFileCase& c : cases) {
    TempFolder folder;
    const std::string path = folder / "bob";
    WriteAll(path, bytes);
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Award award = AwardBaton(path.c_str(), "75", kNow);
    CloseHandle(held);
    EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten)) << c.what;
    FreeAward(&award);
    EXPECT_EQ(ReadAll(path), bytes) << c.what;
    EXPECT_EQ(folder.Listing(), "bob") << c.what;
  }
  // Marked read-only.
  TempFolder folder;
  const std::string path = folder / "bob";
  WriteAll(path, bytes);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  Award award = AwardBaton(path.c_str(), "75", kNow);
  EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten));
  FreeAward(&award);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(folder.Listing(), "bob");
}

#else

// Lets files grow to `bytes` at most while it lives: writes beyond fail (EFBIG).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_;
  void (*previousHandler_)(int);
};

TEST(AwardFlow, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string bytes = Scrambled(Payload(kBob).U8(0));
  TempFolder folder;
  const std::string path = folder / "bob";
  WriteAll(path, bytes);
  const std::string paths[] = {path, folder / "new.bat"};
  for (const std::string& target : paths) {
    FileSizeLimit limit(bytes.size());  // the old file fits, the new one does not
    Award award = AwardBaton(target.c_str(), "75", kNow);
    EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten)) << target;
    EXPECT_EQ(Message(award), "<none>");
    FreeAward(&award);
  }
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(folder.Listing(), "bob");
}

#endif

}  // namespace
