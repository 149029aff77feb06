#pragma once

#include <cstdint>

// Result of the L200 charger calculation, ready for the main dialog.
struct L200Outcome {
  bool solved;              // R2 and Rsc were computed
  bool lowCurrentWarning;   // show the low-current box before the results
  int32_t r2;               // ohms, rounded; meaningful only when solved
  int32_t rsc;              // ohms, rounded; meaningful only when solved
  const char* message;      // status-line text that ends the calculation
  // The single-precision values the checks and formulas used; meaningful
  // only when solved.
  float r1;
  float vout;
  float iout;
};

// The L200's reference voltage (the lowest Vout) and the voltage across the
// sense resistor at the current limit, in volts.
constexpr long double kL200ReferenceVoltage = 2.77L;
constexpr long double kL200SenseVoltage = 0.45L;

// Status texts of the calculation (Windows-1252).
namespace l200text {
extern const char* const kR1Missing;
extern const char* const kVoutMissing;
extern const char* const kIoutMissing;
extern const char* const kR1TooSmall;
extern const char* const kR1TooLarge;
extern const char* const kVoutTooLow;
extern const char* const kVoutTooHigh;
extern const char* const kIoutTooLow;
extern const char* const kIoutTooHigh;
extern const char* const kSolving;
extern const char* const kSolved;
extern const char* const kServed;
extern const char* const kLowCurrentWarning;
extern const char* const kLowCurrentCaption;
}  // namespace l200text

// Computes R2 and Rsc from the three field texts (R1, Vout, Iout) as typed.
L200Outcome SolveL200(const char* r1Text, const char* voutText, const char* ioutText);
