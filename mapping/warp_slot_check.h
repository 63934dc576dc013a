#pragma once
// The test a warp slot's stored values pass before the warp takes them: four corners and any mesh
// offsets, each a finite point within WarpSlotFile::MAX_FRACTION output sizes of the origin. Pure, any
// thread.
#include <string>

namespace vxr {

class SectionedConfigFile;

// Why the slot section's values cannot be used, or "" when they can.
std::string warp_slot_fault(const SectionedConfigFile& cfg, const std::string& section);

}  // namespace vxr
