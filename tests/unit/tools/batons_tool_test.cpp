// The built `batons` program itself: arguments, files made by the riddle's own
// award, exit statuses and the key lines of its output, in each build.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "riddle/award.h"
#include "tests/unit/tools/tool_run.h"
#include "tests/unit/riddle/baton_bytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using batontest::MakeTime;
using batontest::ReadAll;
using batontest::TempFolder;
using batontest::WriteAll;

// RunProgram(argv, out, err, outputWritable) runs argv[0] with the rest as its
// arguments, its output and error streams going to the files `out` and `err`
// (`out` opened for reading only when !outputWritable, so that every write to
// it fails), and returns its exit status.
#ifdef _WIN32
// An inheritable handle on `path`, created empty.
HANDLE OpenForChild(const std::string& path, DWORD access) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& out,
               const std::string& err, bool outputWritable) {
  std::string line;
  for (const std::string& arg : argv) line += (line.empty() ? "\"" : " \"") + arg + "\"";
  HANDLE outHandle = OpenForChild(out, outputWritable ? GENERIC_WRITE : GENERIC_READ);
  HANDLE errHandle = OpenForChild(err, GENERIC_WRITE);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = outHandle;
  startup.hStdError = errHandle;
  PROCESS_INFORMATION process = {};
  DWORD status = 255;
  if (CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                     &process)) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outHandle);
  CloseHandle(errHandle);
  return static_cast<int>(status);
}
#else
int RunProgram(const std::vector<std::string>& argv, const std::string& out,
               const std::string& err, bool outputWritable) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outFlags = outputWritable ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY | O_CREAT;
    const int outFile = open(out.c_str(), outFlags, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) _exit(126);
    execv(argv[0].c_str(), pointers.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

// A stream's text with Windows line ends (the Windows tool's streams are in
// text mode; printed texts never hold a raw CR) made plain.
std::string Lines(std::string text) {
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Runs the built tool with `args`; its output and error streams go to files.
ToolRun Batons(const std::vector<std::string>& args, bool outputWritable = true) {
  TempFolder folder;
  std::vector<std::string> argv = {BATONS_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  const int status = RunProgram(argv, folder / "out", folder / "err", outputWritable);
  return {status, Lines(ReadAll(folder / "out")), Lines(ReadAll(folder / "err"))};
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class BatonsTool : public testing::Test {
 protected:
  void SetUp() override {
    // Two players' files as the riddle writes them, and one cut short.
    for (const auto& [path, time] : {std::pair{alice_, MakeTime(2012, 5, 14, 12, 0, 30)},
                                     std::pair{bob_, MakeTime(2012, 5, 15, 21, 45, 5)}}) {
      Award award = AwardBaton(path.c_str(), "0x75", time);
      ASSERT_EQ(award.result, AwardResult::kCreated) << path;
      FreeAward(&award);
    }
    const std::string whole = ReadAll(alice_);
    WriteAll(cut_, whole.substr(0, whole.size() - 3));
  }

  TempFolder folder_;
  const std::string alice_ = folder_ / "alice.bat";
  const std::string bob_ = folder_ / "bob.bat";
  const std::string cut_ = folder_ / "cut.bat";
};

TEST_F(BatonsTool, ShowsAndRanksTheRiddlesFiles) {
  const ToolRun shown = Batons({"show", alice_, bob_});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  for (const std::string& line :
       {"file: " + alice_ + "\nowner: alice.bat\nbatons: 1\nbaton 1:\n  riddle: Voltamire\n",
        std::string("  answer: 0x75\n  awarded: 2012-05-14 12:00:30\n\nfile: " + bob_ + "\n"),
        std::string("  awarded: 2012-05-15 21:45:05\n")}) {
    EXPECT_TRUE(Has(shown.out, line)) << line << "\nin:\n" << shown.out;
  }

  const ToolRun ranked = Batons({"rank", bob_, alice_});
  EXPECT_EQ(ranked.status, 0) << ranked.err;
  EXPECT_EQ(ranked.out,
            "rank  batons  last award           owner\n"
            "1          1  2012-05-14 12:00:30  alice.bat\n"
            "2          1  2012-05-15 21:45:05  bob.bat\n");
}

TEST_F(BatonsTool, TextsAreUtf8NativelyAndAsStoredOnWindows) {
  char owner[] = "Zo\xE9";
  const BatonFile file = {{'K', 'Z', '3', '1', '3'}, kBatonYear, owner, nullptr, 0};
  const std::string path = folder_ / "zoe.bat";
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_TRUE(out && WriteBatonFile(out, file));
  fclose(out);
#ifdef _WIN32
  const std::string expected = "owner: Zo\xE9\n";
#else
  const std::string expected = "owner: Zo\xC3\xA9\n";
#endif
  const ToolRun shown = Batons({"show", path});
  EXPECT_EQ(shown.status, 0);
  EXPECT_TRUE(Has(shown.out, expected)) << shown.out;
}

TEST_F(BatonsTool, FailuresExitWithTheirStatusAndSayWhy) {
  const std::string missing = folder_ / "missing.bat";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;  // a part of the output stream ("": it stays empty)
    std::string err;  // the start of the error stream ("": it stays empty)
    bool outputWritable = true;
  } cases[] = {
      {{"show", missing, alice_}, 1, "file: " + missing + "\nerror: cannot open: ", ""},
      {{"show", cut_}, 1, "error: altered file (or scrambled with another key)\n", ""},
      {{"rank", cut_, alice_}, 0, "1          1  2012-05-14 12:00:30  alice.bat\n",
       "batons: warning: skipping " + cut_ + ": altered file"},
      {{"rank", cut_, missing}, 1, "rank  batons  last award           owner\n",
       "batons: warning: skipping " + cut_},
      {{}, 2, "", "usage: batons show FILE..."},
      {{"show"}, 2, "", "usage: batons show FILE..."},
      {{"list", alice_}, 2, "", "usage: batons show FILE..."},
      {{"--help", alice_}, 2, "", "usage: batons show FILE..."},
      {{"show", alice_}, 1, "", "batons: cannot write the output\n", false},
  };
  for (const auto& c : cases) {
    std::string command = "batons";
    for (const std::string& arg : c.args) command += " " + arg;
    const ToolRun run = Batons(c.args, c.outputWritable);
    EXPECT_EQ(run.status, c.status) << command << "\n" << run.err;
    EXPECT_TRUE(c.out.empty() ? run.out.empty() : Has(run.out, c.out))
        << command << "\n" << run.out;
    EXPECT_TRUE(c.err.empty() ? run.err.empty() : run.err.rfind(c.err, 0) == 0)
        << command << "\n" << run.err;
  }
  const ToolRun help = Batons({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: batons show FILE...", 0), 0u) << help.out;
}

}  // namespace
