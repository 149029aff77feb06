#pragma once

// Lenient engineering-value parser for the calculator's input fields.
// Accepts digits, ',' or '.' as decimal separator, the suffixes M k m u n and a
// minus sign after a value; every other byte is skipped. Never fails.
double ParseValue(const char* text);
