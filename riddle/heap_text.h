#pragma once
// Zero-terminated ANSI texts, changed in place or grown on the heap (the
// riddle's owner names, typed answers and messages).

// In place: 'A'..'Z' become 'a'..'z'; every other byte, accented letters
// included, is left alone.
void LowerAscii(char* text);

// Grows the heap text `text` (null counts as empty) by `tail` (null counts as
// empty) and returns it, possibly moved. If memory runs out, `text` is freed
// and null is returned; chained calls then go on from empty.
char* AppendText(char* text, const char* tail);
