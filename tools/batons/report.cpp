/*
 * Implements the batons report. RunBatons checks the arguments and passes the paths to Show or
 * Rank. Both read each file through Load, and Printable and Timestamp turn the stored texts and
 * times into output. Rank adds up standings per stored owner, sorts them with Ahead and numbers
 * them, so that standings Tied with each other share a rank. Status is 0 on success, 1 on a
 * refused file, an empty table or lost output, and 2 on bad usage.
 */
#include "tools/batons/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "riddle/baton_file.h"

namespace {

// On bad usage this goes to the error stream, and for help to the output; callers match its first
// line.
const char kUsage[] =
    "usage: batons show FILE...   print each file's owner and batons\n"
    "       batons rank FILE...   rank the owners by number of batons\n";

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F; 0 where unassigned.
const unsigned kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes at most three bytes, which covers every code point below 0x10000 that Printable passes.
// For example, 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string* out, unsigned code) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | code >> 6);
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | code >> 12);
    *out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A stored text made printable on one line: control bytes, backslashes and
// (in UTF-8) unassigned bytes are written as \xNN or \\.
std::string Printable(const char* text, const ReportOptions& options) {
  std::string out;
  char escape[8];
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned byte = *p;
    // Bytes from 0xA0 up keep their value as the code point. Only 0x80 to 0x9F go through the
    // table, and code is 0 only for its unassigned entries, since a zero byte ends the loop.
    const unsigned code = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F || code == 0) {
      // The escape takes four characters and the terminator, which fits in the eight-byte buffer.
      snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    } else if (options.utf8) {
      AppendUtf8(&out, code);
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string Timestamp(const SYSTEMTIME& t) {
  char text[48];
  // The buffer has room even if every field holds a five-digit WORD value.
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
  return text;
}

// Orders times by date and time of day (the day of the week does not count).
bool Earlier(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  // Milliseconds take part, although Timestamp does not print them, so two standings can print the
  // same time without being Tied.
  const WORD x[7] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds};
  const WORD y[7] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds};
  return std::lexicographical_compare(x, x + 7, y, y + 7);
}

bool SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return !Earlier(a, b) && !Earlier(b, a); }

// Reads the file at `path`; on failure returns false with the reason in plain words.
bool Load(const std::string& path, BatonFile* file, std::string* reason) {
  FILE* in = fopen(path.c_str(), "rb");
  if (!in) {
    *reason = std::string("cannot open: ") + strerror(errno);
    return false;
  }
  // The file is closed before the result is examined, whatever the code.
  const int code = ReadBatonFile(in, file);
  fclose(in);
  switch (code) {
    case kBatonFileRead:
      return true;
    case kBatonForeign:
      *reason = "not a baton file (no KZ313 signature)";
      break;
    case kBatonLaterVersion:
      *reason = "written by a later version (format year " + std::to_string(file->year) + ")";
      break;
    // Every other result, such as a file cut short, is reported as altered.
    default:
      *reason = "altered file (or scrambled with another key)";
      break;
  }
  return false;
}

int Show(const std::vector<std::string>& paths, FILE* out, const ReportOptions& options) {
  int status = 0;
  bool first = true;
  for (const std::string& path : paths) {
    // A blank line goes before each file but the first, separating the reports.
    fprintf(out, "%sfile: %s\n", first ? "" : "\n", path.c_str());
    first = false;
    BatonFile file;
    std::string reason;
    if (!Load(path, &file, &reason)) {
      fprintf(out, "error: %s\n", reason.c_str());
      status = 1;
      // A refused file is not freed here, and the remaining paths are still reported.
      continue;
    }
    // The count is cast to unsigned long so that it matches %lu.
    fprintf(out, "owner: %s\nbatons: %lu\n", Printable(file.owner, options).c_str(),
            static_cast<unsigned long>(file.count));
    for (uint32_t i = 0; i < file.count; ++i) {
      const BatonRecord& record = file.records[i];
      fprintf(out,
              "baton %lu:\n  riddle: %s\n  question: %s\n  author: %s\n  answer: %s\n"
              "  awarded: %s\n",
              static_cast<unsigned long>(i + 1), Printable(record.riddleId, options).c_str(),
              Printable(record.question, options).c_str(), Printable(record.author, options).c_str(),
              Printable(record.answer, options).c_str(), Timestamp(record.time).c_str());
    }
    FreeBatonFile(&file);
  }
  return status;
}

struct Standing {
  std::string owner;  // as stored
  unsigned long batons = 0;
  // The value stays false when the owner's files hold no record, and the table then prints "-".
  bool awarded = false;  // at least one record, so `last` is meaningful
  SYSTEMTIME last = {};
};

// More bâtons first; on a tie, whoever got their last bâton earlier.
bool Ahead(const Standing& a, const Standing& b) {
  if (a.batons != b.batons) return a.batons > b.batons;
  if (a.awarded != b.awarded) return a.awarded;
  if (a.awarded && !SameTime(a.last, b.last)) return Earlier(a.last, b.last);
  // The last tie-break compares the stored owner text, so Alice comes before Carl at equal
  // standings.
  return a.owner < b.owner;
}

bool Tied(const Standing& a, const Standing& b) {
  // Uses the same fields as Ahead except the owner, so owners that differ only by name share a
  // rank.
  return a.batons == b.batons && a.awarded == b.awarded && (!a.awarded || SameTime(a.last, b.last));
}

int Rank(const std::vector<std::string>& paths, FILE* out, FILE* err, const ReportOptions& options) {
  std::map<std::string, Standing> byOwner;
  for (const std::string& path : paths) {
    BatonFile file;
    std::string reason;
    if (!Load(path, &file, &reason)) {
      fprintf(err, "batons: warning: skipping %s: %s\n", path.c_str(), reason.c_str());
      continue;
    }
    // Keyed by the stored owner text, so files with the same owner add up; operator[] starts a new
    // owner at zero bâtons.
    Standing& standing = byOwner[file.owner];
    standing.owner = file.owner;
    standing.batons += file.count;
    for (uint32_t i = 0; i < file.count; ++i) {
      // Keeps the latest award over all records of all that owner's files.
      if (!standing.awarded || Earlier(standing.last, file.records[i].time)) {
        standing.last = file.records[i].time;
      }
      standing.awarded = true;
    }
    FreeBatonFile(&file);
  }
  std::vector<Standing> board;
  for (const auto& entry : byOwner) board.push_back(entry.second);
  std::sort(board.begin(), board.end(), Ahead);

  fprintf(out, "rank  batons  last award           owner\n");
  for (size_t i = 0, rank = 1; i < board.size(); ++i) {
    // Competition ranking: a standing not tied with the one before takes its position plus one,
    // giving 1, 1, 3, 3, 5.
    if (i > 0 && !Tied(board[i - 1], board[i])) rank = i + 1;
    const Standing& s = board[i];
    // The 19-character column fits "YYYY-MM-DD hh:mm:ss". The rank is left-aligned in four
    // characters and the count right-aligned in six.
    fprintf(out, "%-4lu  %6lu  %-19s  %s\n", static_cast<unsigned long>(rank), s.batons,
            s.awarded ? Timestamp(s.last).c_str() : "-", Printable(s.owner.c_str(), options).c_str());
  }
  // Status 1 when no file could be loaded, though the header was printed.
  return board.empty() ? 1 : 0;
}

}  // namespace

int RunBatons(const std::vector<std::string>& args, FILE* out, FILE* err,
              const ReportOptions& options) {
  // Help counts only as the sole argument, so "--help x" is a usage error.
  const bool help = args.size() == 1 && (args[0] == "-h" || args[0] == "--help");
  if (!help && (args.size() < 2 || (args[0] != "show" && args[0] != "rank"))) {
    fputs(kUsage, err);
    return 2;
  }
  int status = 0;
  if (help) {
    fputs(kUsage, out);
  } else {
    const std::vector<std::string> paths(args.begin() + 1, args.end());
    status = args[0] == "show" ? Show(paths, out, options) : Rank(paths, out, err, options);
  }
  // A report cut short (full disk, closed output) must not pass for a whole one.
  if (fflush(out) != 0 || ferror(out)) {
    fputs("batons: cannot write the output\n", err);
    // Keeps the status already set; otherwise a lost write turns success into 1.
    return status == 0 ? 1 : status;
  }
  return status;
}
