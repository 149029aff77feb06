/*
 * Runs RunBatons in this process on scrambled baton files built with the batontest helpers. It
 * checks the show report, the rank table, usage errors, and runs whose output cannot be written.
 * Batons sends both streams to files in a temporary folder and reads them back, so each
 * expectation compares whole texts.
 */
#include "tools/batons/report.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/tools/tool_run.h"
#include "tests/unit/riddle/baton_bytes.h"

namespace {

using batontest::MakeTime;
using batontest::Payload;
using batontest::ReadAll;
using batontest::Scrambled;
using batontest::TempFolder;
using batontest::WriteAll;

// Both streams go to real files so that RunBatons's final flush and error check run as they do for
// the tool.
ToolRun Batons(const std::vector<std::string>& args, bool utf8 = true) {
  TempFolder folder;
  FILE* out = fopen((folder / "out").c_str(), "wb");
  FILE* err = fopen((folder / "err").c_str(), "wb");
  const int status = RunBatons(args, out, err, ReportOptions{utf8});
  fclose(out);
  fclose(err);
  return {status, ReadAll(folder / "out"), ReadAll(folder / "err")};
}

// The layout is the format year 2012 as two bytes, the owner text, the given records and a final
// zero byte, all scrambled.
std::string File(const std::string& owner, const Payload& records) {
  return Scrambled(Payload().U16(2012).Text(owner).Then(records).U8(0));
}

const SYSTEMTIME kMay14 = MakeTime(2012, 5, 14, 12, 0, 30);
const SYSTEMTIME kMay15 = MakeTime(2012, 5, 15, 21, 45, 5);

TEST(BatonsShow, PrintsEveryRecordOrTheReasonAFileIsRefused) {
  TempFolder folder;
  const std::string good = folder / "zoe.bat";
  WriteAll(good, File("Zo\xE9", Payload()
                                    .Record("Voltamire", "0X75", kMay14)
                                    .Record("Autre", "line\nbreak \\ \x80\x81", kMay15)));
  const std::string empty = folder / "empty";
  WriteAll(empty, File("nobody", Payload()));
  const std::string foreign = folder / "notes.txt";
  WriteAll(foreign, "notes\r\n");
  const std::string later = folder / "later";
  WriteAll(later, Scrambled(Payload().U16(2015).Text("x").U8(0)));
  const std::string altered = folder / "altered";
  // Eleven bytes end inside the owner text, and Load reports any such read code as an altered
  // file.
  WriteAll(altered, File("x", Payload()).substr(0, 11));  // cut inside the owner

  const ToolRun shown = Batons({"show", good, empty});
  EXPECT_EQ(shown.status, 0);
  // In UTF-8 the stored 0xE9 becomes C3 A9 and 0x80 becomes the euro sign E2 82 AC. The newline
  // becomes \x0A and the backslash is doubled. 0x81 has no Windows-1252 character, so it prints as
  // \x81.
  EXPECT_EQ(shown.out,
            "file: " + good + "\n"
            "owner: Zo\xC3\xA9\n"
            "batons: 2\n"
            "baton 1:\n"
            "  riddle: Voltamire\n"
            "  question: Q?\n"
            "  author: Quarvel\n"
            "  answer: 0X75\n"
            "  awarded: 2012-05-14 12:00:30\n"
            "baton 2:\n"
            "  riddle: Autre\n"
            "  question: Q?\n"
            "  author: Quarvel\n"
            "  answer: line\\x0Abreak \\\\ \xE2\x82\xAC\\x81\n"
            "  awarded: 2012-05-15 21:45:05\n"
            "\n"
            "file: " + empty + "\n"
            "owner: nobody\n"
            "batons: 0\n");
  // The cut keeps "file: ", the path, its newline and the 11 bytes "owner: Zo\xE9\n", printed
  // unconverted when utf8 is false.
  EXPECT_EQ(Batons({"show", good}, false).out.substr(0, 6 + good.size() + 1 + 11),
            "file: " + good + "\nowner: Zo\xE9\n");  // as stored

  // Each refused file prints its reason and makes the status 1. The files after it are still
  // reported, so the empty file's owner appears last.
  const ToolRun refused = Batons({"show", foreign, later, altered, folder / "missing", empty});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out,
            "file: " + foreign + "\nerror: not a baton file (no KZ313 signature)\n\n"
            "file: " + later + "\nerror: written by a later version (format year 2015)\n\n"
            "file: " + altered + "\nerror: altered file (or scrambled with another key)\n\n"
            "file: " + folder / "missing" + "\nerror: cannot open: No such file or directory\n\n"
            "file: " + empty + "\nowner: nobody\nbatons: 0\n");
}

// Alice and Carl both have 2 bâtons with a last award on May 14, so they tie at rank 1 and are
// ordered by owner. Bob has 2 and Zoe 1+1, both last on May 15. They take rank 3, not 2, because
// two standings rank above them. Dan, with none, is fifth with "-".
TEST(BatonsRank, OrdersByCountThenEarliestLastAwardAndSkipsBadFiles) {
  TempFolder folder;
  const SYSTEMTIME may13 = MakeTime(2012, 5, 13, 8, 0, 0);
  struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"bob", File("Bob", Payload().Record("a", "1", may13).Record("b", "2", kMay15))},
      {"alice", File("Alice", Payload().Record("a", "1", kMay14).Record("b", "2", may13))},
      {"carl", File("Carl", Payload().Record("a", "1", may13).Record("b", "2", kMay14))},
      {"zoe", File("Zoe", Payload().Record("a", "1", kMay15))},
      {"zoe-again", File("Zoe", Payload().Record("b", "1", may13))},  // same owner: added up
      {"dan", File("Dan", Payload())},
      {"notes.txt", "notes"},
  };
  std::vector<std::string> args = {"rank"};
  for (const auto& file : files) {
    WriteAll(folder / file.name, file.bytes);
    args.push_back(folder / file.name);
  }
  const ToolRun ranked = Batons(args);
  EXPECT_EQ(ranked.status, 0);
  EXPECT_EQ(ranked.out,
            "rank  batons  last award           owner\n"
            "1          2  2012-05-14 12:00:30  Alice\n"
            "1          2  2012-05-14 12:00:30  Carl\n"
            "3          2  2012-05-15 21:45:05  Bob\n"
            "3          2  2012-05-15 21:45:05  Zoe\n"
            "5          0  -                    Dan\n");
  // A skipped file is only a warning on the error stream. The status stays 0 because the table has
  // at least one owner.
  EXPECT_EQ(ranked.err, "batons: warning: skipping " + folder / "notes.txt" +
                            ": not a baton file (no KZ313 signature)\n");

  // With no loadable file the table is empty, yet its header is printed and the status is 1.
  const ToolRun none = Batons({"rank", folder / "notes.txt"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "rank  batons  last award           owner\n");
}

TEST(Batons, UsageErrorsExitWithTwo) {
  // These are no arguments, a command with no files, and an unknown command. Each gets the usage
  // text on the error stream, status 2 and nothing on the output.
  const std::vector<std::string> bad[] = {{}, {"show"}, {"rank"}, {"list", "x"}};
  for (const auto& args : bad) {
    const ToolRun run = Batons(args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_EQ(run.err.rfind("usage: batons show FILE...", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
  }
  const ToolRun help = Batons({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage:", 0), 0u);
}

// Writes to a stream opened for reading only fail, as on a full disk.
TEST(Batons, OutputThatCannotBeWrittenFailsTheRun) {
  // The empty output file is written first so that the read-only fopen below finds it.
  TempFolder folder;
  const std::string zoe = folder / "zoe.bat";
  WriteAll(zoe, File("Zoe", Payload().Record("a", "1", kMay14)));
  WriteAll(folder / "out", "");
  const std::vector<std::string> runs[] = {{"show", zoe}, {"rank", zoe}, {"--help"}};
  for (const auto& args : runs) {
    FILE* out = fopen((folder / "out").c_str(), "rb");
    FILE* err = fopen((folder / "err").c_str(), "wb");
    const int status = RunBatons(args, out, err, ReportOptions{true});
    fclose(out);
    fclose(err);
    // Even --help, which would return 0, gets status 1 once the flush or the stream's error flag
    // shows the lost writes.
    EXPECT_EQ(status, 1) << args[0];
    EXPECT_EQ(ReadAll(folder / "err"), "batons: cannot write the output\n") << args[0];
  }
}

}  // namespace
