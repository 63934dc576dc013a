#pragma once
// The test a region section of regions.cfg (or of a mask set) passes before the region editor takes it:
// its points, warp corners and offsets, content placement, angles and warp domain finite and within any
// use, and no more than RegionEditor::MAX_POINTS points. Pure, any thread.
#include <string>

namespace vxr {

class SectionedConfigFile;

// Why the section cannot be taken, or "" when it can.
std::string region_section_fault(const SectionedConfigFile& f, const std::string& section);

}  // namespace vxr
