/*
 * Table-driven checks of SolveL200, which takes R1, Vout and Iout as text and returns an
 * L200Outcome holding a solved flag, a low-current warning, a message and, when solved, integer R2
 * and Rsc values. Each SolveCase row runs through one parameterized test, and a separate test
 * covers R1 values large enough to push R2 past the int range.
 */
#include "calculator/solve_l200.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// One table row: the three inputs as text, then the expected outcome. Refused rows carry zeros in
// r2 and rsc because those two are compared only when solved is true.
struct SolveCase {
  const char* r1;
  const char* vout;
  const char* iout;
  bool solved;
  bool warning;
  int r2;
  int rsc;
  const char* message;
};

// Streamed after each failed expectation so the log names the row's three inputs.
std::ostream& operator<<(std::ostream& out, const SolveCase& c) {
  return out << "R1=\"" << c.r1 << "\" Vout=\"" << c.vout << "\" Iout=\"" << c.iout << '"';
}

class SolveL200Table : public testing::TestWithParam<SolveCase> {};

TEST_P(SolveL200Table, GivesFieldsAndStatus) {
  const SolveCase& c = GetParam();
  const L200Outcome outcome = SolveL200(c.r1, c.vout, c.iout);
  EXPECT_EQ(outcome.solved, c.solved) << c;
  EXPECT_EQ(outcome.lowCurrentWarning, c.warning) << c;
  EXPECT_STREQ(outcome.message, c.message) << c;
  // A refused input leaves R2 and Rsc without meaning, so only status, warning and message are
  // compared for it.
  if (c.solved) {
    EXPECT_EQ(outcome.r2, c.r2) << c;
    EXPECT_EQ(outcome.rsc, c.rsc) << c;
  }
}

using namespace l200text;
const char* const served = "Vos valeurs sont servies ! !";

// Rows come in boundary pairs: Iout 2 solves and 2.0001 is refused, Vout 2.78 solves and 2.77 is
// refused, and Vout 36 solves and 36.0001 is refused. With R1 1k and Vout 6, R2 stays 1166
// whatever Iout is, while Rsc falls from 88 at 0.0051 A to 0 at 1 A. The last row expects the 36V
// message although Iout is 0, so Vout is range-checked before Iout.
INSTANTIATE_TEST_SUITE_P(
    Edges, SolveL200Table,
    testing::Values(
        SolveCase{"1k", "6", "0.5", true, false, 1166, 1, served},
        SolveCase{"820", "6.9", "0.45", true, false, 1223, 1, served},
        SolveCase{"100", "5", "0.3", true, false, 81, 2, served},
        SolveCase{"1k", "6", "0.05", true, true, 1166, 9, served},
        SolveCase{"1k", "6", "0.0051", true, true, 1166, 88, served},
        SolveCase{"1k", "6", "0.1", true, false, 1166, 5, served},
        SolveCase{"1k", "6", "0.9", true, false, 1166, 1, served},
        SolveCase{"1k", "6", "1", true, false, 1166, 0, served},
        SolveCase{"1k", "6", "2", true, false, 1166, 0, served},
        SolveCase{"1k", "6", "2.0001", false, false, 0, 0, "Le L200 ne peut pas allez au-del\xE0 de 2A !"},
        SolveCase{"1k", "6", "0.005", false, false, 0, 0, "Iout est trop petit !"},
        SolveCase{"1k", "2.77", "1", false, false, 0, 0, "Vout est forc\xE9ment sup\xE9rieur \xE0 2,77 V !"},
        SolveCase{"1k", "2.78", "1", true, false, 4, 0, served},
        SolveCase{"1k", "36", "1", true, false, 11996, 0, served},
        SolveCase{"1k", "36.0001", "1", false, false, 0, 0, "Le L200 ne peut pas allez au-del\xE0 de 36V !"},
        SolveCase{"1", "6", "1", true, false, 1, 0, served},
        SolveCase{"0.9", "6", "1", false, false, 0, 0, "R1 trop petit !"},
        SolveCase{"abc", "6", "1", false, false, 0, 0, "R1 trop petit !"},
        SolveCase{"-1k", "6", "1", true, false, 1166, 0, served},
        SolveCase{"1k-", "6", "1", false, false, 0, 0, "R1 trop petit !"},
        SolveCase{"2k2", "12", "1", true, false, 66649, 0, served},
        SolveCase{"", "", "", false, false, 0, 0, "Valeur de R1 manquante !"},
        SolveCase{"1k", "", "1", false, false, 0, 0, "Valeur de Vout manquante !"},
        SolveCase{"1k", "6", "", false, false, 0, 0, "Valeur de Iout manquante !"},
        // Near the bounds.
        SolveCase{"1k", "2.7700001", "1", false, false, 0, 0, "Vout est forc\xE9ment sup\xE9rieur \xE0 2,77 V !"},
        SolveCase{"1k", "2.7700003", "1", true, false, 0, 0, served},
        SolveCase{"1k", "6", "0.0050001", true, true, 1166, 90, served},
        SolveCase{"1k", "6", "0.099999", true, true, 1166, 5, served},
        SolveCase{"1k", "6", "2.0000001", true, false, 1166, 0, served},
        SolveCase{"0.99999999", "6", "1", true, false, 1, 0, served},
        SolveCase{"1k", "6", "0,004", false, false, 0, 0, "Iout est trop petit !"},
        // Iout below the minimum is refused even when Vout and R1 are fine,
        // and the missing-value order wins over every range check.
        SolveCase{"", "100", "9", false, false, 0, 0, "Valeur de R1 manquante !"},
        SolveCase{"0", "100", "9", false, false, 0, 0, "R1 trop petit !"},
        SolveCase{"1k", "100", "0", false, false, 0, 0, "Le L200 ne peut pas allez au-del\xE0 de 36V !"}));

// R2 past the int32 range must not reach an undefined conversion.
TEST(SolveL200, ResistanceBeyondIntegerRangeIsRefused) {
  // With 36 V and 1 A, each of these R1 texts must be refused with the too-large message and never
  // solved.
  for (const char* r1 : {"180M", "1MMMM", "1MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}) {
    const L200Outcome outcome = SolveL200(r1, "36", "1");
    EXPECT_FALSE(outcome.solved) << r1;
    EXPECT_STREQ(outcome.message, "R1 trop grand !") << r1;
  }
  // Just inside the range still solves.
  const L200Outcome inside = SolveL200("170M", "36", "1");
  EXPECT_TRUE(inside.solved);
  EXPECT_GT(inside.r2, 2000000000);
}

}  // namespace
