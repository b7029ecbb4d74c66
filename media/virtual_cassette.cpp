#include "media/virtual_cassette.h"

VirtualCassette cassette;

void cassette_close(bool) {}
