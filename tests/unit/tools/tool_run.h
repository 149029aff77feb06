#pragma once
#include <string>

// What a run of the `batons` tool gave: its exit status and its two streams.
struct ToolRun {
  int status;
  std::string out;
  std::string err;
};
