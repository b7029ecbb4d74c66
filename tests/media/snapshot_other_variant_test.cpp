#include <gtest/gtest.h>

#include <vector>

#include "media/formats/snapshot_format.h"

namespace {

// Only the four forms' lengths (35, 39, 353, 359) have another variant; any
// other length gives nothing rather than a section read out of bounds.
TEST(SnapshotOtherVariant, ALengthOfNoFormGivesNothing) {
  for (const size_t length : {0u, 2u, 33u, 34u, 36u, 38u, 40u, 352u, 354u, 358u, 360u, 400u}) {
    SCOPED_TRACE(length);
    const std::vector<uint8_t> section(length, 0x5A);
    EXPECT_FALSE(snapshot_other_variant(section).has_value());
  }
  for (const size_t length : {35u, 39u, 353u, 359u}) {
    SCOPED_TRACE(length);
    EXPECT_TRUE(snapshot_other_variant(std::vector<uint8_t>(length, 0x5A)).has_value());
  }
}

}  // namespace
