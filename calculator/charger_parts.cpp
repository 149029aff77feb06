/*
 * Turns a solved L200 calculation into resistors one can buy and into the French help texts shown
 * beside the fields. ChooseChargerParts recomputes the exact R2 and Rsc in extended precision,
 * rounds R2 to the nearest E12 and E24 values and recomputes the Vout each gives. It rounds Rsc up
 * to an E12 value so that the current limit stays at or below the requested one. The text
 * functions only read a filled ChargerParts and format its numbers through FormatDecimal and
 * FormatOhms, which write decimal commas.
 */
#include "calculator/charger_parts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Values per decade, times ten (IEC 60063).
const int kE12[] = {10, 12, 15, 18, 22, 27, 33, 39, 47, 56, 68, 82};
const int kE24[] = {10, 11, 12, 13, 15, 16, 18, 20, 22, 24, 27, 30,
                    33, 36, 39, 43, 47, 51, 56, 62, 68, 75, 82, 91};
const double kPowerRatings[] = {0.25, 0.5, 1, 2, 3, 5};

// Inputs are single precision: a value this close to a standard one is it.
const double kSameValue = 1e-6;

// mantissa × 10^(exponent - 1), rounded once, so that 47 at -1 is the double 0.47.
double SeriesValue(int mantissa, int exponent) {
  // 47 at -1 gives power -2 and 47 / 100; dividing by an exact power of ten rather than
  // multiplying by 0.01 keeps it to one rounding. 47 at 2 gives 470.
  const int power = exponent - 1;
  return power >= 0 ? mantissa * std::pow(10.0, power) : mantissa / std::pow(10.0, -power);
}

template <size_t N>
double Nearest(const int (&series)[N], double value) {
  // value must be positive for the decade to exist. The neighbouring decades are searched too: 950
  // lies in decade 2, and its nearest E12 value, 1000, comes from exponent 3.
  const int decade = static_cast<int>(std::floor(std::log10(value)));
  // Zero means no candidate yet, since every candidate is positive.
  double best = 0;
  for (int exponent = decade - 1; exponent <= decade + 1; ++exponent) {
    for (int mantissa : series) {
      const double candidate = SeriesValue(mantissa, exponent);
      // Ascending order: a later candidate wins only when strictly nearer.
      if (best == 0 || std::fabs(candidate - value) < std::fabs(best - value)) best = candidate;
    }
  }
  return best;
}

template <size_t N>
double AtOrAbove(const int (&series)[N], double value) {
  // Candidates are tried in ascending order, so the first that reaches value is the smallest at or
  // above it; kSameValue lets a standard value overshot only by float rounding count as reached.
  // 0.9 skips 0.82 and returns 1.0.
  const int decade = static_cast<int>(std::floor(std::log10(value)));
  for (int exponent = decade - 1; exponent <= decade + 1; ++exponent) {
    for (int mantissa : series) {
      const double candidate = SeriesValue(mantissa, exponent);
      if (candidate >= value * (1 - kSameValue)) return candidate;
    }
  }
  return 0;  // not reached: the next decade's first value is above
}

double VoutWith(double r2, float r1) {
  // Vout = 2.77 × (1 + R2 / R1); R1 1000 and R2 3300 give 11.911 V.
  return static_cast<double>(kL200ReferenceVoltage * (1.0L + r2 / static_cast<long double>(r1)));
}

std::string Figure(double value, int significant, int minDecimals, const char* unit) {
  return FormatDecimal(value, significant, minDecimals) + " " + unit;
}
std::string Volts(double volts) { return Figure(volts, 3, 2, "V"); }
std::string Amperes(double amperes) { return Figure(amperes, 2, 2, "A"); }
std::string Watts(double watts) { return Figure(watts, 2, 2, "W"); }
std::string ExactOhms(double ohms) { return Figure(ohms, 4, 1, "ohms"); }

}  // namespace

// Decimals grow until they give significant digits: 0.00123 at 2 digits leads at 10^-3, so four
// decimals print "0,0012". Trailing zeros are then trimmed, so Volts(12.0) prints "12.00" and ends
// as "12".
std::string FormatDecimal(double value, int significant, int minDecimals) {
  int decimals = minDecimals;
  if (value != 0 && std::isfinite(value)) {
    const int leading = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    if (significant - 1 - leading > decimals) decimals = significant - 1 - leading;
  }
  // snprintf stops at the buffer's end, so longer output is cut rather than overrun.
  char text[400];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  const size_t point = out.find('.');
  if (point != std::string::npos) {
    out[point] = ',';
    // The comma is not '0', so the search always stops at or before it.
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == ',') out.pop_back();
  }
  return out;
}

// 3300 becomes "3,3 kohms" and 470000 "470 kohms"; exactly 1e6 gives "1 Mohms".
std::string FormatOhms(double ohms) {
  if (ohms >= 1e6) return Figure(ohms / 1e6, 2, 0, "Mohms");
  if (ohms >= 1e3) return Figure(ohms / 1e3, 2, 0, "kohms");
  return Figure(ohms, 2, 0, "ohms");
}

ChargerParts ChooseChargerParts(const L200Outcome& outcome) {
  ChargerParts parts = {};
  if (!outcome.solved) return parts;
  parts.available = true;

  const long double r1 = outcome.r1;
  // Computed from the single-precision r1 and vout, not from the rounded outcome.r2: R1 1000 and
  // Vout 12 give 3332.1, whose nearest E12 and E24 values are both 3300.
  parts.r2 = static_cast<double>((outcome.vout / kL200ReferenceVoltage - 1.0L) * r1);
  parts.r2E12 = Nearest(kE12, parts.r2);
  parts.voutE12 = VoutWith(parts.r2E12, outcome.r1);
  parts.r2E24 = Nearest(kE24, parts.r2);
  parts.voutE24 = VoutWith(parts.r2E24, outcome.r1);

  parts.rsc = static_cast<double>(kL200SenseVoltage / outcome.iout);
  // Rounding up keeps the limit 0.45 / rscE12 at or below Iout: 1 A gives 0.45 ohms, 0.47 in E12
  // and a 0.957 A limit.
  parts.rscE12 = AtOrAbove(kE12, parts.rsc);
  parts.currentLimit = static_cast<double>(kL200SenseVoltage / parts.rscE12);
  // The resistor drops the sense voltage at the limit: 0.45 × 0.957 ≈ 0.43 W in that example, so
  // the 1 W rating.
  parts.power = static_cast<double>(kL200SenseVoltage * parts.currentLimit);
  // Ratings ascend, so the first that fits is the smallest; above 2.5 W none fits and powerRating
  // keeps its initial zero.
  for (double rating : kPowerRatings) {
    if (rating >= 2 * parts.power) {
      parts.powerRating = rating;
      break;
    }
  }
  return parts;
}

bool RscFieldMisleads(const ChargerParts& parts, int rscField) {
  return parts.available && std::fabs(rscField - parts.rsc) > 0.1 * parts.rsc;
}

std::string R2HelpText(const ChargerParts& parts) {
  return "R2 exacte : " + ExactOhms(parts.r2) + "\r\n" +
         "En E12 : " + FormatOhms(parts.r2E12) + ", Vout = " + Volts(parts.voutE12) + "\r\n" +
         "En E24 : " + FormatOhms(parts.r2E24) + ", Vout = " + Volts(parts.voutE24);
}

namespace {

std::string RatingText(const ChargerParts& parts) {
  // Zero means no listed rating is enough.
  return parts.powerRating > 0 ? FormatDecimal(parts.powerRating, 2, 0) + " W" : "plus de 5 W";
}

}  // namespace

std::string RscHelpText(const ChargerParts& parts) {
  return "Rsc exacte : " + ExactOhms(parts.rsc) + "\r\n" +
         "En E12 : " + FormatOhms(parts.rscE12) + ", limite à " + Amperes(parts.currentLimit) +
         "\r\n" + "Elle chauffe de " + Watts(parts.power) + " : prends-la de " + RatingText(parts);
}

std::string RscWarningTitle() { return "Rsc arrondie !"; }

std::string RscWarningText(const ChargerParts& parts, int rscField) {
  return "Le champ dit " + std::to_string(rscField) + " mais Rsc vaut " + ExactOhms(parts.rsc) +
         " !\r\nMonte une résistance de " + FormatOhms(parts.rscE12) + ", " +
         RatingText(parts) + " (limite à " + Amperes(parts.currentLimit) + ").";
}
