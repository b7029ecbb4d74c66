// Loading "snapshot.pak" into the running machine.
#pragma once

void load_snapshot();
