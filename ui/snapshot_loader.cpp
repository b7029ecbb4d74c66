#include "ui/snapshot_loader.h"

// Snapshot loading comes with the media code; until then the key does nothing.
void load_snapshot() {}
