#include "calculator/parse_value.h"

namespace {

// Only the first 98 characters of a field count.
constexpr int kMaxExamined = 98;

// Suffix factors below one are the extended-precision values nearest to them,
// so that 4.7u gives the same double on every build.
constexpr long double kMilli = 1e-3L;
constexpr long double kMicro = 1e-6L;
constexpr long double kNano = 1e-9L;

// Each step is evaluated in extended precision and rounded to a double.
double Scale(double value, long double factor) {
  return static_cast<double>(static_cast<long double>(value) * factor);
}

}  // namespace

double ParseValue(const char* text) {
  int examined = 0;
  while (examined < kMaxExamined && text[examined] != '\0') ++examined;

  double accumulator = 0.0;
  int digitCount = 0;
  int separatorMark = examined;  // no separator: no decimal scaling
  bool negate = false;

  for (int i = 0; i < examined; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      accumulator = Scale(accumulator, 10.0L);
      if (c != '0') {
        accumulator = static_cast<double>(static_cast<long double>(accumulator) + (c - '0'));
      }
      ++digitCount;
    } else if (c == ',' || c == '.') {
      separatorMark = digitCount;
    } else if (c == '-') {
      if (accumulator > 0.0) negate = true;
    } else if (c == 'M') {
      accumulator = Scale(accumulator, 1000000.0L);
    } else if (c == 'k') {
      accumulator = Scale(accumulator, 1000.0L);
    } else if (c == 'm') {
      accumulator = Scale(accumulator, kMilli);
    } else if (c == 'u') {
      accumulator = Scale(accumulator, kMicro);
    } else if (c == 'n') {
      accumulator = Scale(accumulator, kNano);
    }
  }

  for (int i = separatorMark; i < digitCount; ++i) {
    accumulator = static_cast<double>(static_cast<long double>(accumulator) / 10.0L);
  }
  return negate ? -accumulator : accumulator;
}
