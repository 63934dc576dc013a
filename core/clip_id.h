#pragma once
// Clip identity: a clip's id is "%08x" (eight lower-case hex digits) of the 32-bit FNV-1a hash of its
// relative name's bytes (Storage::rel). Ids are stored in sequence files and name thumbnail files, so
// this hash must never change. Two names with the same hash share one id.
#include <cstdint>
#include <string>
#include <string_view>

namespace vxr {

using ClipId = std::string;

std::uint32_t clip_hash(std::string_view rel_name);
ClipId clip_id(std::string_view rel_name);

// True for exactly eight lower-case hexadecimal digits: what an id read from a file or a peer must be
// before it can name a file.
bool is_clip_id(std::string_view text);

}  // namespace vxr
