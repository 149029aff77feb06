// Start-up bench: voltamire.exe against the floor (startup_floor.exe), started
// alternately in one Wine session, each timed from CreateProcess to the status
// line reading the ready text (polled every millisecond) and then quit with
// " Quitter"; then both start-ups stage by stage in start-up order, ours from
// startup_timed.exe and the floor's from startup_floor.exe given a stamp file,
// side by side with the difference. Medians; prints figures, never fails on
// speed.
// Usage (from the build folder): startup_bench [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "harness/driver.h"

namespace {

const char kReady[] = "BDE KZ313 Op\xE9rationnel !";

double Now() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool Launch(const std::string& program, const std::string& arguments, PROCESS_INFORMATION* process) {
  std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, process) != 0;
}

// Seconds from CreateProcess to the ready status, or a negative value (with
// the reason printed) when the program did not get there or did not quit.
double TimeToReady(const std::string& program) {
  PROCESS_INFORMATION process = {};
  const double start = Now();
  if (!Launch(program, "", &process)) {
    std::printf("%s: cannot start\n", program.c_str());
    return -1;
  }
  HWND dialog = nullptr;
  double ready = -1;
  while (Now() - start < 30) {
    if (!dialog) {
      const std::vector<HWND> dialogs = e2e::TopLevelWindows(process.dwProcessId, "#32770");
      if (!dialogs.empty()) dialog = dialogs.front();
    }
    if (dialog && e2e::WindowText(GetDlgItem(dialog, IDC_STATUS)) == kReady) {
      ready = Now() - start;
      break;
    }
    Sleep(1);
  }
  if (ready >= 0) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QUIT)));
  }
  DWORD exitCode = 0;
  if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (ready < 0) std::printf("%s: no ready status within 30 s\n", program.c_str());
  if (ready >= 0 && exitCode != 57005) {
    std::printf("%s: exit code %lu after Quitter\n", program.c_str(), exitCode);
    return -1;
  }
  return ready;
}

// One stamped start-up: stage names (textures named by picture) and milliseconds.
bool TimedStartup(const std::string& program, const std::string& stampFile,
                  std::vector<std::pair<std::string, double>>* stages) {
  static const char* const kPictures[] = {"chip (DDS)", "schematic (TGA)", "water (JPEG)",
                                          "crate (JPEG)", "crate face (JPEG)"};
  PROCESS_INFORMATION process = {};
  DeleteFileA(stampFile.c_str());
  if (!Launch(program, stampFile, &process)) return false;
  const bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(stampFile);
  std::string line;
  int picture = 0;
  stages->clear();
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string stage = line.substr(0, tab);
    if (stage == "decode" || stage == "conversion" || stage == "upload") {
      stage = std::string("  ") + kPictures[std::min(picture, 4)] + ": " + stage;
      if (line.compare(0, tab, "upload") == 0) ++picture;
    }
    stages->push_back({stage, std::atof(line.c_str() + tab + 1)});
  }
  return ended && !stages->empty();
}

// Each stage's times over several stamped start-ups of one program, and the
// totals to the ready status and to the first frame shown.
struct Breakdown {
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> byStage;
  std::vector<double> toReady, toFirstFrame;

  void Add(const std::vector<std::pair<std::string, double>>& stages) {
    double total = 0, ready = 0;
    for (const auto& stage : stages) {
      if (!byStage.count(stage.first)) order.push_back(stage.first);
      byStage[stage.first].push_back(stage.second);
      total += stage.second;
      if (stage.first == "ready status") ready = total;
    }
    toReady.push_back(ready);
    toFirstFrame.push_back(total);
  }
  // The median of `stage`, or a negative value when this program has no such stage.
  double Stage(const std::string& stage) const {
    const auto found = byStage.find(stage);
    return found == byStage.end() ? -1 : Median(found->second);
  }
};

void PrintRow(const std::string& stage, double ours, double floor) {
  if (floor < 0) {
    std::printf("  %-44s %8.2f %8s %8s\n", stage.c_str(), ours, "-", "-");
  } else {
    std::printf("  %-44s %8.2f %8.2f %+8.2f\n", stage.c_str(), ours, floor, ours - floor);
  }
}

std::string InThisFolder(const char* name) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string path = self;
  return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 9);
  const std::string ours = InThisFolder("voltamire.exe");
  const std::string floor = InThisFolder("startup_floor.exe");

  TimeToReady(ours);  // one unmeasured start of each: files in the page cache
  TimeToReady(floor);
  std::vector<double> oursTimes, floorTimes;
  for (int i = 0; i < runs; ++i) {
    const double a = TimeToReady(ours);
    const double b = TimeToReady(floor);
    if (a >= 0) oursTimes.push_back(a);
    if (b >= 0) floorTimes.push_back(b);
  }
  if (oursTimes.empty() || floorTimes.empty()) return 1;
  auto range = [](const std::vector<double>& times) {
    return std::to_string(int(1000 * *std::min_element(times.begin(), times.end()))) + "-" +
           std::to_string(int(1000 * *std::max_element(times.begin(), times.end()))) + " ms";
  };
  const double oursMedian = Median(oursTimes), floorMedian = Median(floorTimes);
  std::printf("start-up to the ready status, alternately, %d runs each:\n", runs);
  std::printf("  voltamire.exe     median %6.1f ms (%s)\n", 1000 * oursMedian,
              range(oursTimes).c_str());
  std::printf("  floor             median %6.1f ms (%s)\n", 1000 * floorMedian,
              range(floorTimes).c_str());
  std::printf("  ratio of medians  %.2f\n", oursMedian / floorMedian);

  // Both breakdowns, stamped alternately: medians of each stage.
  char temp[MAX_PATH] = "";
  GetTempPathA(sizeof temp, temp);
  const std::string stampFile = std::string(temp) + "voltamire-startup-stamps.txt";
  Breakdown oursStages, floorStages;
  const std::pair<const char*, Breakdown*> stamped[] = {{"startup_timed.exe", &oursStages},
                                                        {"startup_floor.exe", &floorStages}};
  for (int i = 0; i < runs; ++i) {
    std::vector<std::pair<std::string, double>> stages;
    for (const auto& program : stamped) {
      if (!TimedStartup(InThisFolder(program.first), stampFile, &stages)) {
        std::printf("%s: no stamps\n", program.first);
        return 1;
      }
      program.second->Add(stages);
    }
  }
  DeleteFileA(stampFile.c_str());
  std::printf("start-up by stage (bench builds, medians of %d runs, ms):\n", runs);
  std::printf("  %-44s %8s %8s %8s\n", "stage", "ours", "floor", "ours-floor");
  for (const std::string& stage : oursStages.order) {
    PrintRow(stage, oursStages.Stage(stage), floorStages.Stage(stage));
  }
  for (const std::string& stage : floorStages.order) {
    if (oursStages.Stage(stage) < 0) std::printf("  %-44s %8s %8.2f\n", stage.c_str(), "-",
                                                 floorStages.Stage(stage));
  }
  PrintRow("total, to the ready status", Median(oursStages.toReady), Median(floorStages.toReady));
  PrintRow("total, to the first frame shown", Median(oursStages.toFirstFrame),
           Median(floorStages.toFirstFrame));
  return 0;
}
