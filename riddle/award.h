#pragma once
// The riddle's answer check and the award of a bâton into a file, apart from
// the dialogs that show the outcome.
#include <cstdint>

#include "riddle/baton_file.h"

namespace riddletext {
// Written into every awarded record.
extern const char kRiddleId[];
extern const char kQuestion[];
extern const char kAuthor[];

extern const char kTooShort[];        // box "..." and status line
extern const char kTooShortCaption[];
extern const char kNotVortigo[];      // "42"
extern const char kHap[];             // "hap"
extern const char kWrong[];           // box "eh non..."
extern const char kWrongCaption[];
extern const char kWrongStatus[];
extern const char kWon[];             // box "Contragulations !" before the save dialog
extern const char kWonCaption[];
extern const char kWonStatus[];
extern const char kLol[];             // " lol" button
extern const char kSaveFilter[];      // two zero-terminated texts, then a zero byte
extern const char kSaveTitle[];
extern const char kLaterVersion[];
extern const char kAltered[];
extern const char kForeign[];
extern const char kAlreadyAwarded[];
extern const char kNotWritten[];
extern const char kSaveDialogFailed[];  // box when the save dialog fails, not cancelled
extern const char kSaveDialogFailedCaption[];
extern const char kNotSaved[];          // status line then
}  // namespace riddletext

enum class AnswerVerdict {
  kTooShort,     // fewer than 2 characters
  kRight,        // "0x75", "75" or "117", whatever the case of its letters
  kNotVortigo,   // "42"
  kHap,          // "hap", whatever the case
  kWrong,
};

// Judges the answer as typed (not trimmed; only ASCII letters are folded).
AnswerVerdict JudgeAnswer(const char* typed);

// The owner nickname of a new file: the last component of its path, after
// the last '\' or '/', extension included.
const char* OwnerFromPath(const char* path);

// The size of the save dialog's path buffer, terminating zero included.
const int kSavePathSize = 260;

// Whether a name typed in the save dialog while it shows `folder` (empty when
// it shows no folder of the disk) can be taken exactly as written: a full
// path ("C:\..." or "\\server\...") fits kSavePathSize with its zero (one
// without a drive letter gets the drive's two characters before it), a
// relative name fits after the folder and a backslash. A name that does not
// fit is refused whole, never cut into another path.
bool SaveNameFits(const char* folder, const char* typed);

enum class AwardResult {
  kCreated,         // new file with one record
  kAdded,           // record added to an existing file
  kLaterVersion,    // reader code -1; file untouched
  kAltered,         // reader code -3; file untouched
  kForeign,         // reader code -4; file untouched
  kAlreadyAwarded,  // the file already holds this riddle's bâton; untouched
  kNotWritten,      // the file could not be written; whatever was there is intact
};

struct Award {
  AwardResult result;
  char* owner;     // heap text: the file's owner, for kCreated and kAdded
  uint32_t total;  // bâtons in the file after the award
};

// Records this riddle's bâton, won with `answer` (as typed) at `now`, into
// the file at `path`: an existing bâton file gets one more record, a missing
// file is created with one record and its file name as owner.
Award AwardBaton(const char* path, const char* answer, const SYSTEMTIME& now);
void FreeAward(Award* award);

// The status-line text of an outcome, or null when the status line stays.
const char* AwardStatusText(AwardResult result);
// The heap text of the "Contragulations !" box for kCreated and kAdded, else null.
char* AwardMessage(const Award& award);
