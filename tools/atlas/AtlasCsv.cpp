#include "AtlasCsv.h"

#include <string>
#include <vector>

namespace atlas {

namespace {

std::string joined(const std::vector<Sector>& sectors) {
  std::string text;
  for (Sector s : sectors) {
    if (!text.empty()) text += ' ';
    text += std::to_string(s);
  }
  return text;
}

std::string joined(const std::vector<Exit>& exits) {
  std::string text;
  for (const Exit& exit : exits) {
    if (!text.empty()) text += ' ';
    text += std::to_string(exit.from) + ">" + std::to_string(exit.to);
  }
  return text;
}

const char* truth(bool value) { return value ? "true" : "false"; }

}  // namespace

CsvWriter::CsvWriter(const Atlas& atlas, std::ostream& out)
    : out_(out), hasMap_(atlas.hasMap) {
  out_ << "entrances,members,backDoors,unexplored,exits,bogus"
       << (hasMap_ ? ",distance,mapDisagrees" : "") << "\r\n";
}

void CsvWriter::add(const BubbleFacts& facts) {
  const report::Bubble& bubble = *facts.bubble;
  out_ << joined(bubble.entrances) << ',' << joined(bubble.members) << ','
       << joined(bubble.backDoors) << ',' << joined(facts.unexplored) << ','
       << joined(facts.exits) << ',' << truth(bubble.bogus);
  if (hasMap_)
    out_ << ',' << (facts.distance ? std::to_string(*facts.distance) : "")
         << ',' << truth(facts.mapDisagrees);
  out_ << "\r\n";
}

}  // namespace atlas
