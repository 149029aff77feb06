/*
 * Reads and writes bâton files between a stream and a BatonFile in memory. Every payload byte
 * passes through the shared key stream, which ReadBatonFile and WriteBatonFile restart right after
 * the clear signature. Bytes must therefore be read in exactly the order they were written: year,
 * owner, then for each record a flag byte, four texts and a 16-byte time, and finally a closing
 * zero flag. Records and their texts live on the heap: MakeBatonRecord and AppendBatonRecord copy
 * them, and FreeBatonRecord and FreeBatonFile release them and set the pointers to null.
 */
#include "riddle/baton_file.h"

#include <cstdlib>
#include <cstring>

#include "base/little_endian.h"
#include "riddle/key_stream.h"

namespace {

// Texts are read in pieces of this size, so memory follows the bytes that are
// really in the file rather than a length field that could be forged.
const size_t kReadPiece = 4096;

// Stores the eight fields as 16-bit little-endian values in SYSTEMTIME's own field order, so a
// time always takes 16 bytes whatever the host's byte order or padding.
void TimeToBytes(const SYSTEMTIME& time, uint8_t bytes[16]) {
  const WORD fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                          time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
  for (int i = 0; i < 8; ++i) le::Write16(bytes + 2 * i, fields[i]);
}

// Inverse of TimeToBytes: field i comes from bytes 2i and 2i+1, in the same order.
void TimeFromBytes(const uint8_t bytes[16], SYSTEMTIME* time) {
  WORD fields[8];
  for (int i = 0; i < 8; ++i) fields[i] = le::Read16(bytes + 2 * i);
  time->wYear = fields[0];
  time->wMonth = fields[1];
  time->wDayOfWeek = fields[2];
  time->wDay = fields[3];
  time->wHour = fields[4];
  time->wMinute = fields[5];
  time->wSecond = fields[6];
  time->wMilliseconds = fields[7];
}

// A null text is copied as the empty text, so null comes back only when the allocation fails.
char* CopyText(const char* text) {
  if (!text) text = "";
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

// Scrambles a copy 256 bytes at a time, so the caller's buffer stays plain and nothing is
// allocated; the key stream moves one position per byte.
bool WriteScrambled(FILE* out, const uint8_t* bytes, size_t size) {
  uint8_t piece[256];
  while (size > 0) {
    const size_t n = size < sizeof piece ? size : sizeof piece;
    memcpy(piece, bytes, n);
    ScrambleBuffer(piece, n);
    if (fwrite(piece, 1, n, out) != n) return false;
    bytes += n;
    size -= n;
  }
  return true;
}

// One byte through the key stream, used for the record flags.
bool WriteScrambledByte(FILE* out, uint8_t byte) { return fputc(ScrambleByte(byte), out) != EOF; }

// Reallocates `records` from `count` to count + 1 elements; false, with the
// array as it was, if that cannot be done.
bool GrowRecords(BatonRecord** records, uint32_t count) {
  // The first test keeps the grown count within the caller's uint32_t count; the second keeps
  // grown * sizeof(BatonRecord) from overflowing size_t.
  const size_t grown = static_cast<size_t>(count) + 1;
  if (count == UINT32_MAX || grown > SIZE_MAX / sizeof(BatonRecord)) return false;
  auto* moved = static_cast<BatonRecord*>(realloc(*records, grown * sizeof(BatonRecord)));
  if (!moved) return false;
  *records = moved;
  return true;
}

// Only sets the fields to null and frees nothing, so it suits fresh structs and the end of
// FreeBatonFile.
void EmptyBatonFile(BatonFile* file) {
  file->owner = nullptr;
  file->records = nullptr;
  file->count = 0;
}

}  // namespace

BatonRecord MakeBatonRecord(const char* riddleId, const char* question, const char* author,
                            const char* answer, const SYSTEMTIME& time) {
  BatonRecord record;
  record.riddleId = CopyText(riddleId);
  record.question = CopyText(question);
  record.author = CopyText(author);
  record.answer = CopyText(answer);
  record.time = time;
  // If any copy failed, all four texts end up null, so a caller can test riddleId alone.
  if (!record.riddleId || !record.question || !record.author || !record.answer) {
    FreeBatonRecord(&record);
  }
  return record;
}

bool AppendBatonRecord(BatonFile* file, BatonRecord record) {
  BatonRecord copy =
      MakeBatonRecord(record.riddleId, record.question, record.author, record.answer, record.time);
  // Testing riddleId is enough because MakeBatonRecord sets every text to null on failure; the
  // record passed in is only read, never taken over.
  if (!copy.riddleId || !GrowRecords(&file->records, file->count)) {
    FreeBatonRecord(&copy);
    return false;
  }
  file->records[file->count] = copy;
  file->count += 1;
  return true;
}

void FreeBatonRecord(BatonRecord* record) {
  free(record->riddleId);
  free(record->question);
  free(record->author);
  free(record->answer);
  record->riddleId = record->question = record->author = record->answer = nullptr;
}

void FreeBatonFile(BatonFile* file) {
  for (uint32_t i = 0; file->records && i < file->count; ++i) FreeBatonRecord(&file->records[i]);
  free(file->records);
  free(file->owner);
  EmptyBatonFile(file);
}

char* ReadBatonString(FILE* in) {
  uint8_t lengthBytes[4];
  if (fread(lengthBytes, 1, 4, in) != 4) return nullptr;
  DescrambleBuffer(lengthBytes, 4);
  const uint32_t length = le::Read32(lengthBytes);

  // The first buffer holds at most one piece, so a forged length costs memory only as bytes
  // arrive. For example, length 10000 reads 4096 bytes, doubles to 8192 and reads 4096 more, then
  // caps the next doubling at 10000 and reads the last 1808.
  size_t capacity = length < kReadPiece ? length : kReadPiece;  // text bytes, zero not counted
  char* text = static_cast<char*>(malloc(capacity + 1));
  size_t have = 0;
  while (text && have < length) {
    if (have == capacity) {
      // Double, but never beyond the announced length (nor past SIZE_MAX).
      size_t wanted = capacity <= (SIZE_MAX - 1) / 2 ? capacity * 2 : SIZE_MAX - 1;
      if (wanted > length) wanted = length;
      char* grown = static_cast<char*>(realloc(text, wanted + 1));
      if (!grown) break;
      text = grown;
      capacity = wanted;
    }
    const size_t room = capacity - have;
    const size_t piece = room < kReadPiece ? room : kReadPiece;
    const size_t got = fread(text + have, 1, piece, in);
    have += got;
    // A short read means the stream ended or failed; have then stays below length and the text is
    // dropped.
    if (got != piece) break;
  }
  // This also catches a failed realloc, which breaks out with have below length.
  if (!text || have != length) {
    free(text);
    return nullptr;
  }
  // The text is descrambled only once all of it is in, so the key stream moves once per text byte
  // in file order.
  DescrambleBuffer(text, have);
  text[have] = '\0';
  return text;
}

bool WriteBatonString(FILE* out, const char* text) {
  if (!text) text = "";
  const size_t length = strlen(text);
  // The length field is 32 bits, so a longer text cannot be stored.
  if (length > UINT32_MAX) return false;
  uint8_t lengthBytes[4];
  le::Write32(lengthBytes, static_cast<uint32_t>(length));
  return WriteScrambled(out, lengthBytes, 4) &&
         WriteScrambled(out, reinterpret_cast<const uint8_t*>(text), length);
}

bool ReadBatonRecord(FILE* in, BatonRecord* record) {
  // Setting the texts to null first lets FreeBatonRecord run on a half-read record.
  record->riddleId = record->question = record->author = record->answer = nullptr;
  record->time = SYSTEMTIME{};
  // Read in file order: riddle id, question, author, answer.
  char** texts[4] = {&record->riddleId, &record->question, &record->author, &record->answer};
  for (char** text : texts) {
    *text = ReadBatonString(in);
    if (!*text) {
      FreeBatonRecord(record);
      return false;
    }
  }
  uint8_t timeBytes[16];
  if (fread(timeBytes, 1, sizeof timeBytes, in) != sizeof timeBytes) {
    FreeBatonRecord(record);
    return false;
  }
  DescrambleBuffer(timeBytes, sizeof timeBytes);
  TimeFromBytes(timeBytes, &record->time);
  return true;
}

bool WriteBatonRecord(FILE* out, const BatonRecord& record) {
  uint8_t timeBytes[16];
  TimeToBytes(record.time, timeBytes);
  return WriteBatonString(out, record.riddleId) && WriteBatonString(out, record.question) &&
         WriteBatonString(out, record.author) && WriteBatonString(out, record.answer) &&
         WriteScrambled(out, timeBytes, sizeof timeBytes);
}

// The owner and records are gathered in `read` and handed to `file` only on success, so any
// failure leaves `file` empty apart from the magic.
int ReadBatonFile(FILE* in, BatonFile* file) {
  EmptyBatonFile(file);
  if (fread(file->magic, 1, sizeof file->magic, in) != sizeof file->magic ||
      memcmp(file->magic, kBatonMagic, sizeof kBatonMagic) != 0) {
    return kBatonForeign;
  }
  // The key restarts here, so the signature stays in clear and the first scrambled byte is the
  // year's low byte.
  if (!ResetKeyStream()) return kBatonAltered;

  uint8_t yearBytes[2];
  if (fread(yearBytes, 1, 2, in) != 2) return kBatonAltered;
  DescrambleBuffer(yearBytes, 2);
  file->year = le::Read16(yearBytes);
  // Unsigned wrap-around makes this one test for 2013 to 2019. For 2015, 2015 - 2013 = 2, which is
  // at most 6. For 2012, the difference wraps to 65535, and the year goes on to the exact check.
  if (static_cast<uint16_t>(file->year - 2013) <= 6) return kBatonLaterVersion;
  if (file->year != kBatonYear) return kBatonAltered;

  BatonFile read = {};
  read.owner = ReadBatonString(in);
  if (!read.owner) return kBatonAltered;
  for (;;) {
    const int flag = fgetc(in);
    // A read error, unlike a clean end of file, marks the file as altered.
    if (flag == EOF && ferror(in)) break;
    // The list ends at a zero flag byte, or where the file ends between records.
    if (flag == EOF || DescrambleByte(static_cast<uint8_t>(flag)) == 0) {
      file->owner = read.owner;
      file->records = read.records;
      file->count = read.count;
      return kBatonFileRead;
    }
    // A failed record read has already freed its own texts and count is not raised, so
    // FreeBatonFile below frees only complete records.
    if (!GrowRecords(&read.records, read.count)) break;
    if (!ReadBatonRecord(in, &read.records[read.count])) break;
    read.count += 1;
  }
  FreeBatonFile(&read);
  return kBatonAltered;
}

// The signature goes out in clear, and the key stream restarts after it, just where ReadBatonFile
// restarts it.
bool WriteBatonFile(FILE* out, const BatonFile& file) {
  if (fwrite(file.magic, 1, sizeof file.magic, out) != sizeof file.magic) return false;
  if (!ResetKeyStream()) return false;
  uint8_t yearBytes[2];
  le::Write16(yearBytes, file.year);
  bool written = WriteScrambled(out, yearBytes, 2) && WriteBatonString(out, file.owner);
  for (uint32_t i = 0; written && i < file.count; ++i) {
    // Flag 1 announces each record; the reader accepts any non-zero flag.
    written = WriteScrambledByte(out, 1) && WriteBatonRecord(out, file.records[i]);
  }
  // The zero flag closes the list, and ferror catches any earlier write failure that the buffered
  // calls did not report.
  return written && WriteScrambledByte(out, 0) && !ferror(out);
}
