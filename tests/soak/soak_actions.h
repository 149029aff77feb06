#pragma once
// The soak run's actions: what a user does with the program, picked at
// random from a start value, with a model of what every bâton file the run
// touched must hold at the end.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/driver.h"
#include "tests/soak/soak_sampling.h"

// One line per action in <artifacts>\soak-actions.log; the last ones are
// printed when the run fails.
class ActionLog {
 public:
  ActionLog() : file_(fopen((e2e::ArtifactsDirectory() + "\\soak-actions.log").c_str(), "w")) {}
  ~ActionLog() {
    if (file_) fclose(file_);
  }
  void Add(const std::string& line) {
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%8.1f ", Seconds());
    if (file_) {
      fprintf(file_, "%s%s\n", stamp, line.c_str());
      fflush(file_);
    }
    recent_.push_back(stamp + line);
    if (recent_.size() > 25) recent_.pop_front();
  }
  void PrintRecent() const {
    printf("soak: the last actions:\n");
    for (const std::string& line : recent_) printf("  %s\n", line.c_str());
  }

 private:
  FILE* file_;
  std::deque<std::string> recent_;
};

// A text for the log: control bytes escaped, a long text shown by its two
// ends and its length.
std::string Shown(const std::string& text);

class SoakActions {
 public:
  SoakActions(e2e::App& app, uint32_t start, ActionLog& log);
  ~SoakActions();
  SoakActions(const SoakActions&) = delete;
  SoakActions& operator=(const SoakActions&) = delete;

  // Files of several kinds in a plain folder and in one with accents and blanks.
  void PrepareFolders();
  // Every kind of action once, in order, the largest inputs included: what
  // the program sets up on first use is then in place before the figures are judged.
  void Tour();
  void RandomAction();
  // Answers every box and closes every side dialog; false if windows stayed.
  bool Tidy(int timeoutMs = 20000);
  // After the program ended: every file prepared or written holds what it must.
  std::vector<std::string> CheckFiles(int* batonFilesChecked);
  void RemoveFolders();

  const std::map<std::string, int>& Counts() const;
  const std::map<std::string, int>& UnknownBoxes() const;
  int Done() const;
  int BatonsWon() const;

 private:
  class Run;
  std::unique_ptr<Run> run_;
};
