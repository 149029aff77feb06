#pragma once
// The bâton file: a clear "KZ313" signature, then a payload scrambled with the
// key stream: year (16 bits), owner text, and a list of records each announced
// by a non-zero flag byte and closed by a zero flag byte. Integers are
// little-endian; a text is a 32-bit length and that many bytes.
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
// The Win32 SYSTEMTIME layout, for the builds that have no <windows.h>.
typedef uint16_t WORD;
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
#endif
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is eight 16-bit fields");

// One awarded bâton. Owns its four texts.
struct BatonRecord {
  char* riddleId;
  char* question;
  char* author;
  char* answer;
  SYSTEMTIME time;
};

// A whole bâton file in memory. Owns `owner`, `records` and the records' texts.
struct BatonFile {
  char magic[5];
  uint16_t year;
  char* owner;
  BatonRecord* records;
  uint32_t count;
};

// ReadBatonFile's results.
enum BatonReadCode {
  kBatonFileRead = 0,
  kBatonLaterVersion = -1,  // year 2013 to 2019
  kBatonAltered = -3,       // any other year, or the file is cut short
  kBatonForeign = -4,       // no "KZ313" signature
};

const char kBatonMagic[5] = {'K', 'Z', '3', '1', '3'};
const uint16_t kBatonYear = 2012;

// Copies the four texts (null taken as empty) and the time. If memory runs out
// every text of the result is null.
BatonRecord MakeBatonRecord(const char* riddleId, const char* question, const char* author,
                            const char* answer, const SYSTEMTIME& time);
// Adds a copy of `record` at the end of `file`. False if memory ran out (the
// file is then as it was).
bool AppendBatonRecord(BatonFile* file, BatonRecord record);
void FreeBatonRecord(BatonRecord* record);
// Frees the owner, every record's texts and the array; leaves an empty file.
void FreeBatonFile(BatonFile* file);

// A new heap text, or null if the stream ends before the text does.
char* ReadBatonString(FILE* in);
// False if any byte could not be handed to the stream.
bool WriteBatonString(FILE* out, const char* text);
// False, with every text null, if the stream ends inside the record.
bool ReadBatonRecord(FILE* in, BatonRecord* record);
bool WriteBatonRecord(FILE* out, const BatonRecord& record);

// Fills `file` from a stream opened "rb"; returns a BatonReadCode. On any code
// other than kBatonFileRead, `owner` and `records` are null and `count` 0.
int ReadBatonFile(FILE* in, BatonFile* file);
// Writes the whole file to a stream opened "wb". False if a write failed; the
// caller still has to check the flush and the close.
bool WriteBatonFile(FILE* out, const BatonFile& file);
