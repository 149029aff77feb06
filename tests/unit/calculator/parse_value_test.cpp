/*
 * Pins ParseValue's reading of typed component values to exact doubles. The rows cover the decimal
 * point or comma, k, M, m, u and n suffixes, a trailing minus sign, skipped characters, and the
 * limit on how much text is read. Expected values for small-unit suffixes are built step by step
 * in extended precision so they match bit for bit.
 */
#include "calculator/parse_value.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct ParseCase {
  std::string text;
  double expected;
};

// Prints a failing row's text and expected value.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
  return out << '"' << c.text << "\" -> " << c.expected;
}

class ParseValueTable : public testing::TestWithParam<ParseCase> {};

// Results must be the exact doubles, bit for bit, on every build.
TEST_P(ParseValueTable, GivesExactDouble) {
  const ParseCase& c = GetParam();
  // EXPECT_EQ on doubles needs an exact match, so the expected values must round exactly as
  // ParseValue does.
  EXPECT_EQ(ParseValue(c.text.c_str()), c.expected) << "input: \"" << c.text << '"';
}

// Reference values computed by hand: each step rounded to a double.
double Steps(std::initializer_list<long double> factors, double start) {
  double value = start;
  for (long double f : factors) value = static_cast<double>(static_cast<long double>(value) * f);
  return value;
}

// The rows pin down these rules. Only a trailing '-' negates: "-12" gives 12 and "12-" gives -12.
// The last '.' or ',' is the decimal mark: "1.2.3" gives 12.3, "1,000" gives 1 and "1,000.5" gives
// 1000.5. Digits after a suffix go on as value x 10 + digit: "4k7" gives 4000 x 10 + 7 = 40007.
// Uppercase K and 'e' are skipped, so "3K3" gives 33. With 97 leading zeros the 5 is read, but
// with 98 it is past the limit.
INSTANTIATE_TEST_SUITE_P(
    Edges, ParseValueTable,
    testing::Values(ParseCase{"4.7k", 4700}, ParseCase{"1.5k", 1500}, ParseCase{"1,5k", 1500},
                    ParseCase{"4k7", 40007}, ParseCase{"1k5", 10005}, ParseCase{"0,5", 0.5},
                    ParseCase{",5", 0.5}, ParseCase{".5", 0.5}, ParseCase{"5.", 5},
                    ParseCase{"10.", 10}, ParseCase{"1.2.3", 12.3}, ParseCase{"1,000", 1},
                    ParseCase{"1,000.5", 1000.5}, ParseCase{"-12", 12}, ParseCase{"12-", -12},
                    ParseCase{"0-5", 5}, ParseCase{"1k-", -1000}, ParseCase{"1.5k-", -1500},
                    ParseCase{"-", 0}, ParseCase{"--", 0}, ParseCase{"-0", 0}, ParseCase{"", 0},
                    ParseCase{"abc", 0}, ParseCase{"12 V", 12}, ParseCase{"1 000", 1000},
                    ParseCase{"12e3", 123}, ParseCase{"3K3", 33}, ParseCase{"k1", 1},
                    ParseCase{"2.2M", 2200000}, ParseCase{"6.9", 6.9}, ParseCase{"0.45", 0.45},
                    ParseCase{"3m3", static_cast<double>(static_cast<long double>(
                                         Steps({1e-3L}, 3) * 10.0) + 3)},
                    ParseCase{"33m", Steps({1e-3L}, 33)}, ParseCase{"470n", Steps({1e-9L}, 470)},
                    ParseCase{"4.7u", static_cast<double>(
                                          static_cast<long double>(Steps({1e-6L}, 47)) / 10.0L)},
                    ParseCase{"\xE9" "5\xA0", 5},  // bytes above 127 are skipped
                    ParseCase{std::string(97, '0') + "5", 5},
                    ParseCase{std::string(98, '0') + "5", 0}));

TEST(ParseValue, SuffixConstantsAreExtendedNotDouble) {
  // 33m through the double constant 0.001 would give a different last bit for
  // some inputs; the extended constant must be what decides.
  EXPECT_EQ(ParseValue("33m"), static_cast<double>(33.0L * 1e-3L));
  EXPECT_EQ(ParseValue("470n"), static_cast<double>(470.0L * 1e-9L));
  // The result is also within 4 ulps of the double 0.033.
  EXPECT_DOUBLE_EQ(ParseValue("33m"), 0.033);
}

TEST(ParseValue, HugeValueBecomesInfinityNeverNaN) {
  // 1 times 1e6 fifty-two times would be 1e312, past the largest double of about 1.8e308, so the
  // result is infinite. A trailing '-' gives negative infinity, and a trailing 'n' must not give
  // NaN.
  std::string text = "1" + std::string(52, 'M');
  EXPECT_EQ(ParseValue(text.c_str()), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseValue((text + "-").c_str()), -std::numeric_limits<double>::infinity());
  EXPECT_FALSE(std::isnan(ParseValue((text + "n").c_str())));
}

TEST(ParseValue, NothingPastThe98thCharacterIsRead) {
  // The 'k' is the 99th character, so the result equals that of the 98 ones alone.
  std::string text(98, '1');
  text += "k";  // 99th character: ignored
  const double whole = ParseValue(std::string(98, '1').c_str());
  EXPECT_EQ(ParseValue(text.c_str()), whole);
}

}  // namespace
