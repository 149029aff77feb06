#pragma once

#include <string>

#include "calculator/solve_l200.h"

// The parts a solved calculation asks for, as a drawer holds them: R2 and Rsc
// before rounding, the standard resistors nearest to them and what each gives.
struct ChargerParts {
  bool available;      // false for a refused calculation: no help then
  double r2;           // ohms, exact
  double r2E12;        // nearest E12 value, ohms (the lower one on a tie)
  double voutE12;      // volts that R2 = r2E12 gives with R1
  double r2E24;        // nearest E24 value, ohms
  double voutE24;
  double rsc;          // ohms, exact
  double rscE12;       // smallest E12 value at or above rsc (the safe side)
  double currentLimit; // amperes with rscE12
  double power;        // watts rscE12 dissipates at that limit
  double powerRating;  // smallest usual rating (0.25 to 5 W) at least twice the power; 0 if none
};

ChargerParts ChooseChargerParts(const L200Outcome& outcome);

// The whole ohms the Rsc field shows are more than 10 % off the exact Rsc.
bool RscFieldMisleads(const ChargerParts& parts, int rscField);

// Texts of the help, Windows-1252, decimal commas; lines end with "\r\n".
std::string R2HelpText(const ChargerParts& parts);
std::string RscHelpText(const ChargerParts& parts);
std::string RscWarningTitle();
std::string RscWarningText(const ChargerParts& parts, int rscField);

// `value` with a decimal comma, at least `significant` significant digits and
// at least `minDecimals` decimals, trailing zeros of the decimals dropped.
std::string FormatDecimal(double value, int significant, int minDecimals);
// Ohms with "ohms", "kohms" or "Mohms", two significant digits or more.
std::string FormatOhms(double ohms);
