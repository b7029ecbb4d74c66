#include "ui/manual.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"
#include "ui/text_viewer.h"
#include "ui/version.h"

namespace {

constexpr int kManualColour = 1;  // blue on light grey

// Where the manual may be: under the current directory, then beside the
// program (a build tree), then in the data folder of an installation, found
// from the program's own place first so that a moved installation still
// finds its manual.
std::vector<std::string> manual_places() {
  std::vector<std::string> places = {"docs\\orvelle.doc", "orvelle.doc"};
  const std::string program = pc_program_directory();
  if (!program.empty()) {
    places.push_back(program + "/orvelle.doc");
    places.push_back(program + "/../share/orvelle/orvelle.doc");
  }
  places.push_back(ORVELLE_DATA_DIR "/orvelle.doc");
  return places;
}

}  // namespace

void view_manual() {
  char title[64];
  std::snprintf(title, sizeof title, "\xFE\xFE ORVELLE V%d.%02d REFERENCE MANUAL \xFE\xFE", kVersionMajor,
                kVersionMinor);
  for (const std::string& place : manual_places()) {
    if (view_text_file(place.c_str(), title, kManualColour)) return;
  }
}
