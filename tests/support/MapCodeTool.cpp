// atlas-mapcode: writes the atlas's compact form of a map (AtlasMapCode.h)
// on standard output, for the tests of the page's route finder
// (tests/browser/routes.test.mjs) and for measuring its size.
//
//   atlas-mapcode [--db FILE] [--sectors FILE] [--plots FILE] [--universe N]
#include <cstdlib>
#include <iostream>
#include <string>

#include "AtlasMap.h"
#include "AtlasMapCode.h"

int main(int argc, char** argv) {
  atlas::MapFiles files;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const char* value = argv[i + 1];
    if (option == "--db")
      files.database = value;
    else if (option == "--sectors")
      files.sectorData = value;
    else if (option == "--plots")
      files.plots = value;
    else if (option == "--universe")
      files.universe = uint16_t(std::atoi(value));
    else
      return 2;
  }
  QVSectorArray map;
  uint16_t universe = 0;
  std::string error;
  if (!atlas::loadMap(files, map, universe, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  std::cout << atlas::encodeMap(map, universe) << "\n";
  return 0;
}
