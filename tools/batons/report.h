#pragma once
// The `batons` tool: reads bâton files with the program's own reader and
// prints them (show) or ranks their owners (rank).
#include <cstdio>
#include <string>
#include <vector>

struct ReportOptions {
  bool utf8;  // texts converted from Windows-1252 to UTF-8; otherwise printed as stored
};

// Runs `batons ARGS...` (args exclude the program name). Returns the exit status:
// 0 done, 1 a file could not be read (show), none could (rank) or `out` could
// not be written, 2 usage error.
int RunBatons(const std::vector<std::string>& args, FILE* out, FILE* err,
              const ReportOptions& options);
