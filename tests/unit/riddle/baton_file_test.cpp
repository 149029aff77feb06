/*
 * Tests the baton file reader and writer against bytes built independently with the batontest
 * helpers. Files go through real streams: ReadBytes writes bytes to a temporary file before
 * reading, and WrittenBytes writes a file and returns its bytes. The tests cover the exact
 * scrambled layout, a full round trip, how the year is classified, and that a bad signature is
 * refused before the global key stream changes. They also cover where the record list may end,
 * cuts and oversized lengths being reported as altered, and that appended records keep their own
 * copies. FreeBatonFile is called after every read, including failed ones.
 */
#include "riddle/baton_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/riddle/baton_bytes.h"

namespace {

using batontest::MakeTime;
using batontest::Payload;
using batontest::ReadBytes;
using batontest::Scrambled;
using batontest::WrittenBytes;

// Two times that differ in every field, including the day of week, so a field read from the wrong
// position shows up.
const SYSTEMTIME kNoon = MakeTime(2012, 5, 14, 12, 0, 30, 250, 1);
const SYSTEMTIME kEvening = MakeTime(2012, 5, 15, 21, 45, 5, 999, 2);

// Each byte becomes two uppercase hex digits and a space, so a mismatch shows which byte differs;
// for example byte 7 becomes 07 followed by a space.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) hex += std::string{digits[c >> 4], digits[c & 15], ' '};
  return hex;
}

// A file in memory that the test owns; released by FreeBatonFile.
struct OwnedFile {
  // Zero-initialised, so records is null and count is zero until Add is called.
  BatonFile file = {};
  OwnedFile(const char* owner) {
    memcpy(file.magic, "KZ313", 5);
    file.year = 2012;
    // strdup puts the owner on the heap, so FreeBatonFile can release it with the rest.
    file.owner = strdup(owner);
  }
  ~OwnedFile() { FreeBatonFile(&file); }
  void Add(const char* riddle, const char* answer, const SYSTEMTIME& time) {
    BatonRecord record = MakeBatonRecord(riddle, "Q?", "Quarvel", answer, time);
    // An ASSERT inside a helper returns only from Add, not from the calling test.
    ASSERT_TRUE(AppendBatonRecord(&file, record));
    // The file keeps its own copies, as the last test shows, so the local record is freed at once.
    FreeBatonRecord(&record);
  }
};

TEST(BatonFile, WritesTheExactScrambledLayout) {
  OwnedFile owned("abc");
  owned.Add("Voltamire", "0X75", kNoon);
  owned.Add("", "\xE9t\xE9", kEvening);  // empty text: its 4 length bytes only

  const Payload plain = Payload()
                            .U16(2012)
                            .Text("abc")
                            .Record("Voltamire", "0X75", kNoon)
                            .Record("", "\xE9t\xE9", kEvening)
                            .U8(0);
  const std::string written = WrittenBytes(owned.file);
  EXPECT_EQ(Hex(written), Hex(Scrambled(plain)));
  // The start of the plain payload, and the bytes that the key's zero byte leaves in clear.
  EXPECT_EQ(Hex(plain.bytes.substr(0, 14)), "DC 07 03 00 00 00 61 62 63 01 09 00 00 00 ");
  // The key plus its zero byte is 8 bytes, with the zero at index 7. Payload bytes whose index mod
  // 8 is 7 are therefore stored unchanged, at file offsets 5 plus 7, then every 8: 12, 20, 28, and
  // so on.
  for (size_t offset = 12; offset < written.size(); offset += 8) {
    EXPECT_EQ(written[offset], plain.bytes[offset - 5]) << "offset " << offset;
  }
}

TEST(BatonFile, ReadsBackWhatItWrote) {
  OwnedFile owned("pseudo.bat");
  owned.Add("Voltamire", "0X75", kNoon);
  owned.Add("Autre", "", kEvening);
  BatonFile read;
  ASSERT_EQ(ReadBytes(WrittenBytes(owned.file), &read), kBatonFileRead);
  EXPECT_EQ(std::string(read.magic, 5), "KZ313");
  EXPECT_EQ(read.year, 2012);
  EXPECT_STREQ(read.owner, "pseudo.bat");
  ASSERT_EQ(read.count, 2u);
  EXPECT_STREQ(read.records[0].riddleId, "Voltamire");
  EXPECT_STREQ(read.records[0].question, "Q?");
  EXPECT_STREQ(read.records[0].author, "Quarvel");
  EXPECT_STREQ(read.records[0].answer, "0X75");
  // memcmp compares the whole SYSTEMTIME, so the day of week and milliseconds must survive too.
  EXPECT_EQ(0, memcmp(&read.records[0].time, &kNoon, sizeof kNoon));
  EXPECT_STREQ(read.records[1].answer, "");
  EXPECT_EQ(0, memcmp(&read.records[1].time, &kEvening, sizeof kEvening));
  FreeBatonFile(&read);
  // After freeing, the struct is left empty: null owner, null records and a count of zero.
  EXPECT_EQ(read.owner, nullptr);
  EXPECT_EQ(read.records, nullptr);
  EXPECT_EQ(read.count, 0u);
}

struct YearCase {
  uint16_t year;
  int code;
};

TEST(BatonFile, YearDecidesBetweenReadLaterVersionAndAltered) {
  // In these cases 2012 reads, 2013 to 2019 are a later version, and years before or after that
  // range, down to 0 and up to 65535, are altered.
  const YearCase cases[] = {{2012, kBatonFileRead}, {2013, kBatonLaterVersion},
                            {2019, kBatonLaterVersion}, {2011, kBatonAltered},
                            {2020, kBatonAltered},  {0, kBatonAltered},
                            {65535, kBatonAltered}};
  for (const YearCase& c : cases) {
    BatonFile read;
    EXPECT_EQ(ReadBytes(Scrambled(Payload().U16(c.year).Text("x").U8(0)), &read), c.code)
        << "year " << c.year;
    // On a refusal the owner stays null, but the year is still filled with the value that was
    // read.
    if (c.code != kBatonFileRead) {
      EXPECT_EQ(read.owner, nullptr);
      EXPECT_EQ(read.year, c.year);
    }
    FreeBatonFile(&read);
  }
  // Scrambled with another key, the year reads as something else.
  BatonFile read;
  EXPECT_EQ(ReadBytes(Scrambled(Payload().U16(2012).Text("x").U8(0), "0therKy"), &read),
            kBatonAltered);
}

TEST(BatonFile, ForeignSignatureIsRefusedWithoutTouchingTheKeyStream) {
  const std::string good = Scrambled(Payload().U16(2012).Text("x").U8(0));
  // Empty, one byte short and lower case, then each of the five signature bytes with its low bit
  // flipped.
  std::vector<std::string> inputs = {"", "KZ31", "kz313"};
  for (size_t i = 0; i < 5; ++i) {
    std::string altered = good;
    altered[i] ^= 0x01;
    inputs.push_back(altered);
  }
  for (const std::string& input : inputs) {
    // The global key stream is set to another key and advanced once before each read. Finding the
    // same key and a position of 1 afterwards shows the reader refused before touching it.
    ASSERT_TRUE(SetStreamKey("other"));
    AdvanceKeyStream();
    BatonFile read;
    EXPECT_EQ(ReadBytes(input, &read), kBatonForeign) << Hex(input);
    EXPECT_STREQ(keyStream.key, "other");
    EXPECT_EQ(keyStream.position, 1u);
  }
  // Releases the global key stream so later tests do not inherit the test key.
  ReleaseKeyStream();
}

struct ListCase {
  const char* what;
  Payload payload;
  int code;
  uint32_t count;
};

TEST(BatonFile, RecordListEndsAtZeroFlagOrAtTheEndOfTheFile) {
  const Payload header = Payload().U16(2012).Text("owner");
  const ListCase cases[] = {
      {"zero flag first", Payload(header).U8(0), kBatonFileRead, 0},
      {"no flag at all", header, kBatonFileRead, 0},
      {"ends after a body", Payload(header).Record("Voltamire", "75", kNoon), kBatonFileRead, 1},
      {"any non-zero flag", Payload(header).Record("a", "b", kNoon).U8(7).Text("c").Text("d")
                                .Text("e").Text("f").Time(kNoon).U8(0), kBatonFileRead, 2},
      {"bytes after the closing flag", Payload(header).U8(0).U8(1).U32(0xFFFFFFFF), kBatonFileRead, 0},
  };
  for (const ListCase& c : cases) {
    BatonFile read;
    EXPECT_EQ(ReadBytes(Scrambled(c.payload), &read), c.code) << c.what;
    EXPECT_EQ(read.count, c.count) << c.what;
    // records is null exactly when no record was read.
    EXPECT_EQ(read.records == nullptr, c.count == 0) << c.what;
    FreeBatonFile(&read);
  }
}

TEST(BatonFile, FileCutAnywhereInsideHeaderTextOrBodyIsAltered) {
  const Payload header = Payload().U16(2012).Text("owner");
  const Payload one = Payload(header).Record("Voltamire", "0x75", kNoon);
  const Payload two = Payload(one).Record("Autre", "117", kEvening);
  const std::string whole = Scrambled(Payload(two).U8(0));
  // Where the file may end: after the owner, after a record body, after the closing flag.
  const size_t clean[] = {5 + header.bytes.size(), 5 + one.bytes.size(), 5 + two.bytes.size(),
                          whole.size()};
  // Starts at 5, the signature alone; that length is not in clean, so a file with no year is
  // altered.
  for (size_t length = 5; length <= whole.size(); ++length) {
    const bool isClean = std::find(std::begin(clean), std::end(clean), length) != std::end(clean);
    BatonFile read;
    EXPECT_EQ(ReadBytes(whole.substr(0, length), &read), isClean ? kBatonFileRead : kBatonAltered)
        << "cut at " << length << " of " << whole.size();
    if (!isClean) {
      EXPECT_EQ(read.records, nullptr);
    }
    FreeBatonFile(&read);
  }
}

TEST(BatonFile, LengthBeyondTheEndOfTheFileIsAlteredWithoutHugeAllocations) {
  const Payload header = Payload().U16(2012);
  // From the largest 32-bit value down to 12, the smallest here that is more than what follows in
  // both layouts.
  const uint32_t lengths[] = {0xFFFFFFFF, 0xFFFFFFFE, 0x80000000, 0x7FFFFFFF, 12};
  for (uint32_t length : lengths) {
    BatonFile read;
    // The owner announces more than the 5 bytes that follow, a question more than 11.
    EXPECT_EQ(ReadBytes(Scrambled(Payload(header).U32(length).Text("").U8(0)), &read),
              kBatonAltered) << "owner length " << length;
    // A record text does.
    EXPECT_EQ(ReadBytes(Scrambled(Payload(header).Text("o").U8(1).Text("Voltamire").U32(length)
                                      .Text("Quarvel")), &read),
              kBatonAltered) << "question length " << length;
  }
}

TEST(BatonFile, AppendKeepsItsOwnCopiesAndGrowsByOne) {
  OwnedFile owned("o");
  // A new file has no records array before the first append.
  EXPECT_EQ(owned.file.records, nullptr);
  char answer[] = "0x75";
  BatonRecord record = MakeBatonRecord("Voltamire", "Q?", "Quarvel", answer, kNoon);
  answer[0] = 'X';  // the record holds its own copy
  ASSERT_TRUE(AppendBatonRecord(&owned.file, record));
  FreeBatonRecord(&record);  // the file holds its own copies too
  ASSERT_EQ(owned.file.count, 1u);
  EXPECT_STREQ(owned.file.records[0].answer, "0x75");
  EXPECT_EQ(0, memcmp(&owned.file.records[0].time, &kNoon, sizeof kNoon));
}

}  // namespace
