#pragma once
// Where the app keeps its files, and the user's shared folders.
// Does: the private data folder ($XDG_DATA_HOME/vxr, else ~/.local/share/vxr; created owner-only, 0700),
// and the shared pictures, videos and downloads folders from the XDG user-dirs file
// ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs), with ~/Pictures, ~/Videos and
// ~/Downloads when the file does not name them. Does not: create shared folders, or watch them.
// The environment is injected, so tests point everything at a temporary folder; services that store files
// take the data folder's path in their constructor rather than asking for it. Any thread.
//
//   std::filesystem::path data = data_folder(system_env());
//   if (!ensure_private_folder(data)) ...   // logged
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vxr {

// Reads one environment variable; nothing when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
EnvLookup system_env();

// The home folder: $HOME, else the password database's entry; empty when neither is known.
std::filesystem::path home_folder(const EnvLookup& env);

// The app's data folder (not created). XDG_DATA_HOME counts only when it is an absolute path.
std::filesystem::path data_folder(const EnvLookup& env);

// Creates the folder (and missing parents) when absent; a folder created here is owner-only (0700).
// False, with a log line, when it cannot be made or the path is not a folder.
bool ensure_private_folder(const std::filesystem::path& folder);

enum class SharedFolder { PICTURES, VIDEOS, DOWNLOADS };

// The shared folder of that kind (not created).
std::filesystem::path shared_folder(SharedFolder kind, const EnvLookup& env);

}  // namespace vxr
