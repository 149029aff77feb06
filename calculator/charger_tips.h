#pragma once
#include <windows.h>

#include "calculator/solve_l200.h"

// The help beside the results of a calculation: tooltips on the R2 and Rsc
// fields, and a balloon at the Rsc field when its whole ohms mislead.

// After a calculation that wrote its results into the fields of `dialog`.
void ShowChargerTips(HWND dialog, const L200Outcome& outcome);

// Takes the balloon away (a new calculation, the dialog losing the front).
void HideRscWarning();
