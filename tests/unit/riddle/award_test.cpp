/*
 * Tests the riddle award module. The first group covers the small pure helpers: the answer
 * verdict, the owner taken from a path, the status texts and the save-name length rule. The rest
 * drives AwardBaton against real files in private temporary folders. Expected file contents are
 * built independently with the batontest Payload and Scrambled helpers and compared byte for byte.
 * After each call FreeAward releases the result, and Listing checks that no extra or temporary
 * file is left behind. On Windows the platform part covers long paths and locked files; elsewhere
 * a file-size limit makes the write fail.
 */
#include "riddle/award.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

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

// Every record written by these tests carries this fixed time, so the expected bytes never vary
// between runs; its last two arguments are the milliseconds and the day of week.
const SYSTEMTIME kNow = MakeTime(2012, 5, 14, 12, 0, 30, 250, 1);

struct AnswerCase {
  const char* typed;
  AnswerVerdict verdict;
};

// The cases show the rules: one character or none is too short; hex with either prefix case, bare
// 75 and decimal 117 are right; a surrounding space or an extra leading zero is wrong; a leading
// non-ASCII byte is wrong; 42 and hap in any case get their own verdicts.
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
    // Both sides are cast to int so that a mismatch prints as a number.
    EXPECT_EQ(static_cast<int>(JudgeAnswer(c.typed)), static_cast<int>(c.verdict))
        << '"' << c.typed << '"';
  }
}

TEST(RiddleAnswer, OwnerIsTheLastPathComponent) {
  // Both separators count, even mixed in one path; with no separator the whole text is the owner,
  // and a trailing separator gives an empty owner.
  const char* cases[][2] = {{"C:\\users\\me\\pseudo.bat", "pseudo.bat"},
                            {"Z:/tmp/dir\\mixed/name", "name"},
                            {"bare", "bare"},
                            {"C:\\dir\\", ""}};
  for (const auto& c : cases) EXPECT_STREQ(OwnerFromPath(c[0]), c[1]) << c[0];
}

TEST(RiddleAnswer, StatusTextsOfTheOutcomes) {
  // The two successful outcomes have no status text; their text comes from AwardMessage instead.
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

// A full path is judged by itself, whatever folder the dialog shows; a
// relative name with the folder; nothing is ever cut to fit.
TEST(RiddleAnswer, SaveNameFitsTakesFullPathsUpTo259CharactersAndRelativeNamesWithTheFolder) {
  // Three characters for the drive and root plus 247 gives 250.
  const std::string folder250 = "C:\\" + std::string(247, 'd');  // 250 characters
  // full(n) is exactly n characters long, because the 3-character drive prefix is counted in n.
  const auto full = [](size_t length) { return "C:\\" + std::string(length - 3, 'f'); };
  struct Case {
    const char* what;
    std::string folder;
    std::string typed;
    bool fits;
  } const cases[] = {
      {"full path of 257 in a deep folder", folder250, full(257), true},
      {"full path of 259", folder250, full(259), true},
      {"full path of 260", "C:\\", full(260), false},
      {"drive-relative form", folder250, "D:" + std::string(257, 'f'), true},
      {"root path of 257 (the drive goes before it)", folder250, "\\" + std::string(256, 'f'), true},
      {"root path of 258", "C:\\", "\\" + std::string(257, 'f'), false},
      {"network path of 258", "C:\\", "\\\\server\\" + std::string(249, 'f'), false},
      {"relative name that fits the folder", folder250, std::string(8, 'n'), true},
      {"relative name one too long", folder250, std::string(9, 'n'), false},
      {"relative name after a root", "C:\\", std::string(256, 'n'), true},
      {"relative name of 257 after a root", "C:\\", std::string(257, 'n'), false},
      {"relative name with no folder shown", "", std::string(259, 'n'), true},
      {"forward slash is relative", folder250, "/" + std::string(8, 'n'), false},
      {"empty", folder250, "", true},
  };
  // Traced numbers: a full path fits up to 259 characters; a root path gets the drive's 2
  // characters in front, so 2 plus 257 fits and 2 plus 258 does not; a relative name is counted
  // after the folder and one separator, so 250 plus 1 plus 8 is 259 and fits, while 9 would make
  // 260.
  for (const Case& c : cases) {
    EXPECT_EQ(SaveNameFits(c.folder.c_str(), c.typed.c_str()), c.fits)
        << c.what << " (" << c.typed.size() << " characters)";
  }
}

// Reads the bâton file at `path`; the caller frees it.
int ReadPath(const std::string& path, BatonFile* file) {
  // Returns 1 when the file cannot be opened; otherwise it returns the reader's code, after
  // closing the stream.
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
  // The file name alone, without its folder, becomes the owner written into the new file.
  const std::string path = folder / "pseudo.bat";
  Award award = AwardBaton(path.c_str(), "0X75", kNow);
  ASSERT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kCreated));
  EXPECT_EQ(Message(award),
            "pseudo.bat vous avez d\xE9sormais 1 b\xE2ton dans votre fichier \xE0 b\xE2tons... "
            "La course est lanc\xE9 au meilleurs b\xE2tonneurs !");
  FreeAward(&award);
  // Listing shows every entry in the folder, so seeing only the target proves the temporary file
  // was renamed or removed.
  EXPECT_EQ(folder.Listing(), "pseudo.bat");  // no temporary file left

  // The answer is stored exactly as typed, 0X75 in capitals, even though the verdict folds
  // capitals; the payload ends with a zero closing flag.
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

// Holds only the year and the owner; each case copies it and appends its own records after it.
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
  // The cases show two things: a missing closing flag still reads as a valid empty list, and a
  // riddle id that differs only in case counts as another riddle, so a baton is still added.
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder / "bob";
    // Payload(kBob) copies the header, so Then extends the copy and kBob stays the same for the
    // next case.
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
    // The new record is appended last: with one record it is the new one, otherwise the older
    // record with answer x stays first.
    EXPECT_STREQ(read.records[0].answer, c.total == 1 ? "117" : "x") << c.what;
    EXPECT_STREQ(read.records[c.total - 1].riddleId, "Voltamire") << c.what;
    EXPECT_STREQ(read.records[c.total - 1].answer, "117") << c.what;
    FreeBatonFile(&read);
  }
}

// Each refused file must come back with the same bytes, no message, and no extra file in the
// folder.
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
  // For the cut case, offsets 0 to 4 hold the signature, 5 and 6 the year, 7 to 13 the owner, 14
  // the flag and 15 to 18 the text length. The cut at 20 therefore leaves one byte of the riddle
  // id.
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
  // The missing subfolder is never created, so the file's folder does not exist.
  const std::string path = folder / "missing" + "/pseudo.bat";
  Award award = AwardBaton(path.c_str(), "75", kNow);
  EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten));
  EXPECT_EQ(Message(award), "<none>");
  FreeAward(&award);
  // Nothing appears, not even the subfolder.
  EXPECT_EQ(folder.Listing(), "");
}

// In these cases a leftover is removed only when it has a non-empty stem before the suffix and its
// contents are empty, a prefix of the signature, or a whole file starting with it. A different
// suffix, an empty stem, or contents that leave the signature keep the file.
TEST(AwardFlow, LeftoversOfInterruptedSavesGoAndEveryOtherFileStays) {
  const std::string bob = Scrambled(Payload(kBob).U8(0));
  TempFolder folder;
  const std::string path = folder / "bob";
  WriteAll(path, bob);
  struct File {
    const char* name;
    std::string bytes;
  } const files[] = {
      // Left by saves that were cut short: ours by name and first bytes.
      {"bob.~voltamire", bob},
      {"other.bat.~voltamire", "KZ3"},
      {"never written.~voltamire", ""},
      // The user's, whatever their names look like.
      {"notes.~voltamire", "KZ3 notes"},
      {"bob.~voltamire.txt", bob},
      {".~voltamire", ""},
      {"bob.bak", bob},
  };
  for (const File& file : files) WriteAll(folder / file.name, file.bytes);

  Award award = AwardBaton(path.c_str(), "75", kNow);
  EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kAdded));
  FreeAward(&award);
  EXPECT_EQ(folder.Listing(), ".~voltamire|bob|bob.bak|bob.~voltamire.txt|notes.~voltamire");
  for (const File& file : files) {
    // The listing is wrapped in separators so a name only matches as a whole entry; otherwise bob
    // would match inside bob.bak.
    if (("|" + folder.Listing() + "|").find("|" + std::string(file.name) + "|") != std::string::npos) {
      EXPECT_EQ(ReadAll(folder / file.name), file.bytes) << file.name;
    }
  }
  BatonFile read;
  ASSERT_EQ(ReadPath(path, &read), kBatonFileRead);
  EXPECT_EQ(read.count, 1u);
  FreeBatonFile(&read);

  // A user's file where the save would write first: refused, both kept.
  const std::string fresh = folder / "notes";
  // The save for notes would first write notes.~voltamire, which holds the user's content, so the
  // award is refused rather than overwriting it.
  award = AwardBaton(fresh.c_str(), "75", kNow);
  EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten));
  FreeAward(&award);
  EXPECT_EQ(ReadAll(folder / "notes.~voltamire"), "KZ3 notes");
  // The listing is unchanged, so notes was never created.
  EXPECT_EQ(folder.Listing(), ".~voltamire|bob|bob.bak|bob.~voltamire.txt|notes.~voltamire");
}

#ifdef _WIN32

// Nested folders under `base` up to a path of exactly `length` characters.
std::string FolderOfLength(const std::string& base, size_t length) {
  // The base folder is created first; creation results are not checked, and the ASSERT in the
  // caller catches a wrong final length.
  std::string folder = base;
  CreateDirectoryA(folder.c_str(), nullptr);
  while (folder.size() < length) {
    // Pieces of 90 are added while more than 100 remain, then exactly what is left. For example,
    // at 151 with a target of 200, left is 48, and a backslash plus 48 characters lands on 200.
    const size_t left = length - folder.size() - 1;  // after the backslash
    folder += "\\" + std::string(left > 100 ? 90 : left, 'd');
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  return folder;
}

// Total path lengths are 211, 257, 258, 259 (for both names), 256, and 251 for the long name. Each
// must be created or extended and read back with exactly one record.
TEST(AwardFlow, PathsUpToTheLongestTheSaveDialogGivesAreSavedLikeAnyOther) {
  struct Case {
    size_t folderLength;
    const char* name;
    bool existing;
  };
  // 200 characters, 250 bytes in UTF-8: no room left in one file name of
  // Linux (255 bytes, under Wine) for the temporary file's suffix.
  const std::string longestName = std::string(150, 'n') + std::string(50, '\xE9');
  const Case cases[] = {
      {200, "pseudo.bat", false}, {246, "pseudo.bat", false}, {247, "pseudo.bat", false},
      {248, "pseudo.bat", false}, {248, "bob-12.bat", true},  {250, "b.bat", false},
      {50, longestName.c_str(), false}, {50, longestName.c_str(), true},
  };
  const std::string bob = Scrambled(Payload(kBob).U8(0));
  for (const Case& c : cases) {
    TempFolder base;
    const std::string folder = FolderOfLength(base / "l", c.folderLength);
    const std::string path = folder + "\\" + c.name;
    // A base already longer than the target leaves the loop unrun, and this check stops the case
    // there.
    ASSERT_EQ(folder.size(), c.folderLength);
    const std::string what = std::to_string(path.size()) + " characters: " + path;
    if (c.existing) WriteAll(path, bob);
    Award award = AwardBaton(path.c_str(), "75", kNow);
    EXPECT_EQ(static_cast<int>(award.result),
              static_cast<int>(c.existing ? AwardResult::kAdded : AwardResult::kCreated))
        << what;
    FreeAward(&award);
    BatonFile read;
    ASSERT_EQ(ReadPath(path, &read), kBatonFileRead) << what;
    EXPECT_EQ(read.count, 1u) << what;
    FreeBatonFile(&read);
    // Only the bâton file: no temporary file, no empty one.
    WIN32_FIND_DATAA found;
    // Lists the innermost folder directly, skipping the . and .. entries, so that only the baton
    // file should remain.
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << what;
    std::string listing;
    do {
      if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) {
        listing += std::string(listing.empty() ? "" : "|") + found.cFileName;
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(listing, c.name) << what;
    DeleteFileA(path.c_str());
  }
}

// Another process holds the file open; `share` is what it lets others do.
struct HeldFileCase {
  // Label printed with each failure.
  const char* what;
  // Share mode passed to CreateFileA for the holding handle.
  DWORD share;
};

// Three ways the target cannot be replaced: locked with no sharing, locked with read sharing only,
// and marked read-only. Each must yield kNotWritten with the old bytes and no leftover file.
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
    // Opened for reading with the case's share mode. Share 0 blocks any other open;
    // FILE_SHARE_READ still lets others read but not write or delete.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Award award = AwardBaton(path.c_str(), "75", kNow);
    // Closed only after the award, so the lock lasts for the whole call and the bytes can then be
    // read back for comparison.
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
  // Normal attributes are restored after the award and before the checks.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(folder.Listing(), "bob");
}

#else

// Lets files grow to `bytes` at most while it lives: writes beyond fail (EFBIG).
class FileSizeLimit {
 public:
  // The current limits are saved for the destructor. SIGXFSZ is ignored so that going over the
  // limit fails with EFBIG instead of ending the process. Only the soft limit is lowered.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Puts back the saved limits and the previous signal handler.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_;
  // Handler returned by signal in the constructor, reinstalled on destruction.
  void (*previousHandler_)(int);
};

// The same limit is used twice: once on the existing file and once on a new file name beside it.
TEST(AwardFlow, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string bytes = Scrambled(Payload(kBob).U8(0));
  TempFolder folder;
  const std::string path = folder / "bob";
  WriteAll(path, bytes);
  const std::string paths[] = {path, folder / "new.bat"};
  for (const std::string& target : paths) {
    // The existing file is 15 bytes: 5 signature, 2 year, 4 plus 3 for the owner, and 1 flag.
    // Adding a record, or writing a new file with a record, goes past that.
    FileSizeLimit limit(bytes.size());  // the old file fits, the new one does not
    Award award = AwardBaton(target.c_str(), "75", kNow);
    EXPECT_EQ(static_cast<int>(award.result), static_cast<int>(AwardResult::kNotWritten)) << target;
    EXPECT_EQ(Message(award), "<none>");
    FreeAward(&award);
  }
  // Checked after both attempts: the old file kept its bytes and new.bat was never left behind.
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(folder.Listing(), "bob");
}

#endif

}  // namespace
