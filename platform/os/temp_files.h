#pragma once
// The one naming of the app's temporary files, and the sweep of those an interrupted write left behind.
// Every temporary (an atomic save, a copy, a download) is ".<target name>.tmp-XXXXXX" beside its target,
// mkstemp filling the six letters or digits: hidden, so no folder scan lists it, and never a video
// extension, so no clip scan takes it for a clip. The sweep also knows the two names earlier builds used
// (".<name>.tmp.XXXXXX" and ".<name>.part-XXXXXX"), so their leftovers go too.
//
//   int fd = ::mkostemp(temp_template(target).data(), O_CLOEXEC);
//   sweep_temps(data_dir / "thumbs", now_s, 60);   // only our names, only older than a minute
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vxr {

// "<folder of target>/.<target name>.tmp-XXXXXX", ready for mkstemp.
std::string temp_template(const std::filesystem::path& target);

// A name mkstemp made from temp_template (or from an earlier build's template).
bool is_temp_name(std::string_view name);

// Removes the regular files in `folder` (not below it) with a temporary's name, last written more than
// min_age_s before now_s (a younger one may be another instance's write in flight). How many went.
int sweep_temps(const std::filesystem::path& folder, std::int64_t now_s, std::int64_t min_age_s);

}  // namespace vxr
