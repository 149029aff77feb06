/*
 * Validates the three typed fields of the L200 charger form and computes R2 and Rsc in whole ohms.
 * Checks run in a fixed order: empty fields first, in R1, Vout, Iout order, then the parsed
 * ranges, and the first failure returns a refused outcome carrying its French message. A solved
 * outcome also keeps the single-precision inputs, so that ChooseChargerParts can redo the formulas
 * from the same values.
 */
#include "calculator/solve_l200.h"

#include "calculator/parse_value.h"

namespace l200text {
const char* const kR1Missing = "Valeur de R1 manquante !";
const char* const kVoutMissing = "Valeur de Vout manquante !";
const char* const kIoutMissing = "Valeur de Iout manquante !";
const char* const kR1TooSmall = "R1 trop petit !";
const char* const kR1TooLarge = "R1 trop grand !";
const char* const kVoutTooLow = "Vout est forcément supérieur à 2,77 V !";
const char* const kVoutTooHigh = "Le L200 ne peut pas allez au-delà de 36V !";
const char* const kIoutTooLow = "Iout est trop petit !";
const char* const kIoutTooHigh = "Le L200 ne peut pas allez au-delà de 2A !";
const char* const kSolving = "Résolution des équations...";
const char* const kSolved = "équations résolues !";
const char* const kServed = "Vos valeurs sont servies ! !";
const char* const kLowCurrentWarning =
    "Iout doit être supérieur à 0.1A pour garantir un fonctionnement normal du L200 !";
const char* const kLowCurrentCaption = "Attention !";
}  // namespace l200text

namespace {

constexpr float kR1Min = 1.0f;
constexpr float kVoutMax = 36.0f;
constexpr long double kIoutMin = 0.005L;
constexpr long double kIoutWarning = 0.1L;
constexpr float kIoutMax = 2.0f;

// Adds 0.5 and truncates, as the field shows ohms as whole numbers. A value
// that does not fit an int32 is refused rather than converted.
bool RoundOhms(float value, int32_t* out) {
  // Positive values round half up: 799.7 becomes 800, and an Rsc of 0.45 becomes 0.
  const long double shifted = static_cast<long double>(value) + 0.5L;
  // Negated comparisons make NaN fail both tests, so it is refused too.
  if (!(shifted < 2147483648.0L) || !(shifted > -2147483648.0L)) return false;
  *out = static_cast<int32_t>(shifted);
  return true;
}

L200Outcome Refused(const char* message) {
  return L200Outcome{false, false, 0, 0, message, 0, 0, 0};
}

}  // namespace

L200Outcome SolveL200(const char* r1Text, const char* voutText, const char* ioutText) {
  using namespace l200text;
  // Only the first character is tested: a field of spaces passes, parses to 0 and then fails a
  // range check.
  if (r1Text[0] == '\0') return Refused(kR1Missing);
  if (voutText[0] == '\0') return Refused(kVoutMissing);
  if (ioutText[0] == '\0') return Refused(kIoutMissing);

  const float r1 = static_cast<float>(ParseValue(r1Text));
  const float vout = static_cast<float>(ParseValue(voutText));
  const float iout = static_cast<float>(ParseValue(ioutText));

  if (r1 < kR1Min) return Refused(kR1TooSmall);
  if (vout < kL200ReferenceVoltage) return Refused(kVoutTooLow);
  if (vout > kVoutMax) return Refused(kVoutTooHigh);
  // Any refusal below discards this flag, so it reaches only a solved outcome.
  const bool warning = iout > kIoutMin && iout < kIoutWarning;
  if (iout < kIoutMin) return Refused(kIoutTooLow);
  if (iout > kIoutMax) return Refused(kIoutTooHigh);

  // R1 240 ohms and Vout 12 V give (12 / 2.77 − 1) × 240 ≈ 799.7.
  const float r2 = static_cast<float>(
      (static_cast<long double>(vout) / kL200ReferenceVoltage - 1.0L) * static_cast<long double>(r1));
  const float rsc = static_cast<float>(kL200SenseVoltage / static_cast<long double>(iout));

  L200Outcome outcome{true, warning, 0, 0, kServed, r1, vout, iout};
  // Iout is at least 0.005 A here, so Rsc is at most 90 ohms; only a huge R2, from a huge R1, can
  // fail to fit, hence the R1 message.
  if (!RoundOhms(r2, &outcome.r2) || !RoundOhms(rsc, &outcome.rsc)) {
    return Refused(kR1TooLarge);
  }
  return outcome;
}
