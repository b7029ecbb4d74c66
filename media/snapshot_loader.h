// Loading "snapshot.pak" into the running machine: its memory block goes
// straight into memory and the processor continues at its PC. The machine is
// not reset; what the snapshot does not set keeps its value. The loader keeps
// no state between loads.
#pragma once

// A missing file is ignored; a short or damaged one is read as far as it goes.
void load_snapshot();
