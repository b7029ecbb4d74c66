// tapetwin: copies a cassette file under a new tape file name. The copy is
// byte for byte except for the name in the first header block and that
// block's checksum, so that the machine loads the copy under the new name.
#pragma once
#include <string>

#include "tools/common/tool_support.h"

struct TapetwinRequest {
  std::string source;       // tape file names as typed, up to 8 characters each
  std::string destination;
};

// Makes the copy, printing what it writes and any error.
ToolStatus tapetwin_run(const TapetwinRequest& request);
