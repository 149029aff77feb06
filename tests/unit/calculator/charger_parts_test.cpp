/*
 * Checks the L200 charger calculator's part choice. SolveL200 takes R1, Vout and Iout as typed
 * text, and ChooseChargerParts gives exact R2 and Rsc, their E12/E24 values, the resulting Vout,
 * current limit, dissipation and power rating. The format and help-text functions write these with
 * decimal commas. The tests cover a table of solved rows, refused inputs, the rule for a
 * misleading Rsc field, and exact help texts.
 */
#include "calculator/charger_parts.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// Expected figures worked out apart from the program: the inputs rounded to
// single precision, R2 = (Vout / 2.77 - 1) x R1, Rsc = 0.45 / Iout, the E12
// and E24 lists written out over the decades, I = 0.45 / Rsc, P = 0.45 x I.
struct PartsCase {
  // The inputs as they would be typed; the doubles after them are the expected results.
  const char* r1;
  const char* vout;
  const char* iout;
  double r2, r2E12, voutE12, r2E24, voutE24;
  double rsc, rscE12, currentLimit, power, powerRating;
};

// Lets gtest print a failing row's inputs.
std::ostream& operator<<(std::ostream& out, const PartsCase& c) {
  return out << "R1=\"" << c.r1 << "\" Vout=\"" << c.vout << "\" Iout=\"" << c.iout << '"';
}

class ChargerPartsTable : public testing::TestWithParam<PartsCase> {};

// Relative tolerance of one part in 10^9; an expected 0 would need an exact match.
void ExpectClose(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9) << what;
}

// Standard values come from a list and are checked with EXPECT_DOUBLE_EQ. Computed values are
// checked with a relative tolerance, and the power rating must match exactly.
TEST_P(ChargerPartsTable, GivesExactValuesStandardPartsAndRatings) {
  const PartsCase& c = GetParam();
  SCOPED_TRACE(testing::Message() << c);
  const L200Outcome outcome = SolveL200(c.r1, c.vout, c.iout);
  ASSERT_TRUE(outcome.solved);
  const ChargerParts parts = ChooseChargerParts(outcome);
  ASSERT_TRUE(parts.available);
  ExpectClose(parts.r2, c.r2, "R2");
  EXPECT_DOUBLE_EQ(parts.r2E12, c.r2E12);
  ExpectClose(parts.voutE12, c.voutE12, "Vout with E12");
  EXPECT_DOUBLE_EQ(parts.r2E24, c.r2E24);
  ExpectClose(parts.voutE24, c.voutE24, "Vout with E24");
  ExpectClose(parts.rsc, c.rsc, "Rsc");
  EXPECT_DOUBLE_EQ(parts.rscE12, c.rscE12);
  ExpectClose(parts.currentLimit, c.currentLimit, "current limit");
  ExpectClose(parts.power, c.power, "power");
  EXPECT_EQ(parts.powerRating, c.powerRating);
}

// Worked example: R2 = (6 / 2.77 - 1) x 1000 = 1166.06, and the nearest E12 value 1200 gives Vout
// = 2.77 x (1 + 1200 / 1000) = 6.094. Rsc = 0.45 / 1 = 0.45 becomes 0.47 in E12, so the limit is
// 0.45 / 0.47 = 0.957 A and the loss is 0.45 x 0.957 = 0.431 W, rated 1 W.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChargerPartsTable,
    testing::Values(
        // The worked example: 0.45 ohm is shown as 0.
        PartsCase{"1k", "6", "1", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        // E12 and E24 part ways.
        PartsCase{"1k", "7.2", "1", 1599.277909481999, 1500, 6.925, 1600, 7.202,
                  0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        PartsCase{"1k", "2.78", "1", 3.610097974646287, 3.9, 2.780803, 3.6, 2.779972,
                  0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        // The lowest Vout accepted: R2 nearly nothing, still a nearest value.
        PartsCase{"1k", "2.7700003", "1", 7.918595401612549e-05, 8.2e-05, 2.7700002271399997,
                  8.2e-05, 2.7700002271399997, 0.45, 0.47, 0.9574468085106382,
                  0.4308510638297872, 1},
        PartsCase{"1k", "36", "1", 11996.38989169675, 12000, 36.01, 12000, 36.01,
                  0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        PartsCase{"1", "6", "1", 1.1660649819494586, 1.2, 6.094, 1.2, 6.094,
                  0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        // Largest R1 that still solves: R2 past 2 gigohms.
        PartsCase{"170M", "36", "1", 2039386281.5884476, 2.2e9, 38.61705882352941, 2e9,
                  35.35823529411765, 0.45, 0.47, 0.9574468085106382, 0.4308510638297872, 1},
        PartsCase{"100", "5", "0.3", 80.50541516245487, 82, 5.0414, 82, 5.0414,
                  1.4999999403953577, 1.5, 0.3, 0.135, 0.5},
        // Iout bounds: the smallest accepted, the warning's edge, the largest.
        PartsCase{"1k", "6", "0.0051", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  88.23529093374854, 100, 0.0045, 0.002025, 0.25},
        PartsCase{"1k", "6", "0.1", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  4.4999999329447755, 4.7, 0.09574468085106383, 0.04308510638297872, 0.25},
        PartsCase{"1k", "6", "2", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  0.225, 0.27, 1.6666666666666665, 0.75, 2},
        // Rsc on a standard value, or a single-precision step above it, is that value.
        PartsCase{"1k", "6", "0.375", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  1.2, 1.2, 0.375, 0.16875, 0.5},
        PartsCase{"1k", "6", "0.25", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  1.8, 1.8, 0.25, 0.1125, 0.25},
        PartsCase{"1k", "6", "0.45", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  1.0000000264909539, 1, 0.45, 0.2025, 0.5},
        PartsCase{"1k", "6", "0.5", 1166.0649819494586, 1200, 6.094, 1200, 6.094,
                  0.9, 1, 0.45, 0.2025, 0.5}));

// Refusals, "R1 trop grand !" included, give no help at all.
TEST(ChargerParts, RefusedCalculationGivesNoHelp) {
  // Rows: empty R1, R1 below 1, Vout at 2.77 and just above 36, Iout at 0.005 and just above 2, R1
  // of 180M (170M still solves), and an R1 whose chained suffixes make it huge.
  const char* const rows[][3] = {
      {"", "6", "1"},      {"0.9", "6", "1"},   {"1k", "2.77", "1"}, {"1k", "36.0001", "1"},
      {"1k", "6", "0.005"}, {"1k", "6", "2.0001"}, {"180M", "36", "1"},
      {"1MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM", "36", "1"}};
  for (const auto& row : rows) {
    const L200Outcome outcome = SolveL200(row[0], row[1], row[2]);
    ASSERT_FALSE(outcome.solved) << row[0] << ' ' << row[1] << ' ' << row[2];
    const ChargerParts parts = ChooseChargerParts(outcome);
    EXPECT_FALSE(parts.available) << row[0] << ' ' << row[1] << ' ' << row[2];
    // Even with a field of 0, a refused outcome must not raise the warning.
    EXPECT_FALSE(RscFieldMisleads(parts, 0)) << row[0] << ' ' << row[1] << ' ' << row[2];
  }
}

// The balloon's rule: the field's whole ohms more than 10 % off the exact Rsc.
TEST(ChargerParts, RscFieldMisleadsBeyondTenPercent) {
  struct Row {
    const char* iout;
    bool misleads;
  };
  // Iout 0.5 gives Rsc 0.9 and a field of 1: |1 - 0.9| / 0.9 = 11 %, which is over 10 %. Iout 0.42
  // gives 1.071 against 1, which is 7 % and under it.
  const Row rows[] = {
      {"1", true},     // 0 for 0.45
      {"2", true},     // 0 for 0.225
      {"0.9", true},   // 1 for 0.5
      {"0.3", true},   // 2 for 1.5
      {"0.5", true},   // 1 for 0.9: 11 %
      {"0.1", true},   // 5 for 4.5: 11 %
      {"0.4", true},   // 1 for 1.125: 11 %
      {"0.42", false}, // 1 for 1.071: 7 %
      {"0.45", false}, // 1 for 1
      {"0.05", false}, // 9 for 9
      {"0.0051", false}};  // 88 for 88.2
  for (const Row& row : rows) {
    const L200Outcome outcome = SolveL200("1k", "6", row.iout);
    ASSERT_TRUE(outcome.solved) << row.iout;
    // outcome.rsc stands for the whole ohms the field shows; parts.rsc holds the exact value.
    EXPECT_EQ(RscFieldMisleads(ChooseChargerParts(outcome), outcome.rsc), row.misleads)
        << "Iout " << row.iout << ", field " << outcome.rsc;
  }
}

TEST(ChargerParts, FormatsWithDecimalCommas) {
  struct Row {
    double value;
    int significant;
    int minDecimals;
    const char* text;
  };
  // minDecimals can outweigh significance: 2039386281.5 with 4 significant digits still keeps one
  // decimal. Small values gain decimals to reach their significant digits: 0.0045 gives "0,0045".
  // Whole results have no comma: "9", "1", "0".
  const Row rows[] = {
      {1166.0649819494586, 4, 1, "1166,1"}, {0.45, 4, 1, "0,45"},  {0.225, 4, 1, "0,225"},
      {88.23529093374854, 4, 1, "88,24"},   {9, 4, 1, "9"},        {2039386281.5, 4, 1, "2039386281,5"},
      {0.9574468, 2, 2, "0,96"},            {0.0045, 2, 2, "0,0045"}, {1.6666667, 2, 2, "1,67"},
      {6.094, 3, 2, "6,09"},                {36.01, 3, 2, "36,01"}, {5.0414, 3, 2, "5,04"},
      {0.25, 2, 0, "0,25"},                 {1, 2, 0, "1"},        {0, 2, 2, "0"}};
  for (const Row& row : rows) {
    EXPECT_EQ(FormatDecimal(row.value, row.significant, row.minDecimals), row.text)
        << row.value << " (" << row.significant << ", " << row.minDecimals << ")";
  }
  // kohms start at 1000 and Mohms at 1e6; there is no larger unit, so 2.2e9 shows as "2200 Mohms".
  const std::pair<double, const char*> ohms[] = {
      {8.2e-05, "0,000082 ohms"}, {0.47, "0,47 ohms"}, {4.7, "4,7 ohms"}, {82, "82 ohms"},
      {820, "820 ohms"},          {1200, "1,2 kohms"}, {12000, "12 kohms"},
      {1.2e6, "1,2 Mohms"},       {2.2e9, "2200 Mohms"}};
  for (const auto& row : ohms) EXPECT_EQ(FormatOhms(row.first), row.second) << row.first;
}

TEST(ChargerParts, HelpTextsOfTheWorkedExample) {
  const L200Outcome outcome = SolveL200("1k", "6", "1");
  const ChargerParts parts = ChooseChargerParts(outcome);
  // Help lines are joined with "\r\n". Vout is shown with 3 significant digits and at least 2
  // decimals, so 6.094 gives "6,09".
  EXPECT_EQ(R2HelpText(parts),
            "R2 exacte : 1166,1 ohms\r\n"
            "En E12 : 1,2 kohms, Vout = 6,09 V\r\n"
            "En E24 : 1,2 kohms, Vout = 6,09 V");
  EXPECT_EQ(RscHelpText(parts),
            "Rsc exacte : 0,45 ohms\r\n"
            "En E12 : 0,47 ohms, limite \xE0 0,96 A\r\n"
            "Elle chauffe de 0,43 W : prends-la de 1 W");
  EXPECT_EQ(RscWarningTitle(), "Rsc arrondie !");
  // The warning quotes the field's 0 against the exact 0.45 ohms and names the E12 part with its
  // power rating and current limit.
  EXPECT_EQ(RscWarningText(parts, outcome.rsc),
            "Le champ dit 0 mais Rsc vaut 0,45 ohms !\r\n"
            "Monte une r\xE9sistance de 0,47 ohms, 1 W (limite \xE0 0,96 A).");
}

TEST(ChargerParts, HelpTextsWhereTheSeriesDifferAndPowerIsSmall) {
  // At 7.2 V, E12 and E24 choose 1.5k and 1.6k. At 0.0051 A the loss of 0.002 W takes the smallest
  // rating, 0.25 W.
  const ChargerParts parts = ChooseChargerParts(SolveL200("1k", "7.2", "0.0051"));
  EXPECT_EQ(R2HelpText(parts),
            "R2 exacte : 1599,3 ohms\r\n"
            "En E12 : 1,5 kohms, Vout = 6,92 V\r\n"  // 6.925 lies just below in binary
            "En E24 : 1,6 kohms, Vout = 7,2 V");
  EXPECT_EQ(RscHelpText(parts),
            "Rsc exacte : 88,24 ohms\r\n"
            "En E12 : 100 ohms, limite \xE0 0,0045 A\r\n"
            "Elle chauffe de 0,002 W : prends-la de 0,25 W");
}

}  // namespace
