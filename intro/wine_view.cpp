#include "intro/wine_view.h"

void ShowFrameOnView(HDC) {}
