#pragma once
// Small helpers for the zero-terminated ANSI texts of the riddle.

// In place: 'A'..'Z' become 'a'..'z'; every other byte, accented letters
// included, is left alone.
void LowerAscii(char* text);

// Grows the heap text `text` (null counts as empty) by `tail` (null counts as
// empty) and returns it, possibly moved. If memory runs out, `text` is freed
// and null is returned; chained calls then go on from empty.
char* AppendText(char* text, const char* tail);
