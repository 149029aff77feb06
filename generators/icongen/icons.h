#pragma once
// The program's icons, drawn as pixel art at each size the dialogs load.
#include <string>
#include <vector>

#include "canvas.h"

namespace icongen {

struct Icon {
  int id;                                // resource id
  std::string file;                      // file name under resources/
  std::string symbol;                    // name of the id in resource.h
  std::vector<artkit::Picture> images;   // one per size, largest first
};

std::vector<Icon> DrawIcons();

}  // namespace icongen
