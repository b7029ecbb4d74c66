#!/usr/bin/env bash
# The layers of docs/architecture.md: the PC layer includes nothing of the
# emulator, and neither the devices nor the processor and bus include the user
# interface.
cd "$(dirname "$0")/.."
status=0
check() {  # check DESCRIPTION PATTERN FILES...
  local description=$1 pattern=$2; shift 2
  local found
  found=$(grep -ln "#include \"$pattern" "$@" 2>/dev/null)
  if [ -n "$found" ]; then
    echo "$description:" $found
    status=1
  fi
}
check "platform/ includes the emulator" '\(core\|hardware\|media\|ui\)/' platform/*.cpp platform/*.h
check "hardware/ includes ui/" 'ui/' hardware/*.cpp hardware/*.h
check "the processor and bus include ui/" 'ui/' core/cpu_*.cpp core/cpu_*.h core/address_space.* core/machine*.h core/memory_map.h
check "media/ includes ui/" 'ui/' media/*.cpp media/*.h
exit $status
