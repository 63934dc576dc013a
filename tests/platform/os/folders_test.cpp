/*
 * Checks how folder paths are worked out from the environment and from the user-dirs file, and how
 * a private folder is made. The path functions take the environment as a lookup function, so the
 * tests never read or change the real one. The order of preference is the same throughout: a
 * usable absolute setting first, then a default below HOME.
 */
#include "platform/os/folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

// The map is captured by value, so the lookup outlives the argument. An unset name gives nullopt
// and a set but empty one gives "", two cases the code under test has to treat alike.
EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

TEST(Folders, DataFolderFromXdgDataHomeElseHome) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string want;
    };
    const std::vector<Case> cases = {
        {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/p"}}, "/x/data/vxr"},
        {{{"HOME", "/home/p"}}, "/home/p/.local/share/vxr"},
        {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.local/share/vxr"},
        {{{"XDG_DATA_HOME", "relative/data"}, {"HOME", "/home/p"}}, "/home/p/.local/share/vxr"},  // not absolute
    };
    for (const auto& c : cases) EXPECT_EQ(data_folder(env_of(c.env)).string(), c.want);
}

TEST(Folders, PrivateFolderIsCreatedOwnerOnlyAndAFileInTheWayIsRefused) {
    test::TempDir tmp;
    auto folder = tmp / "share/deep/vxr";
    ASSERT_TRUE(ensure_private_folder(folder));
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // No bits for group or others, whatever the umask; the folders above it are created on the
    // way.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(ensure_private_folder(folder));  // already there

    LogCapture cap;
    auto file = tmp.write("taken", "x");
    EXPECT_FALSE(ensure_private_folder(file));
    EXPECT_TRUE(cap.contains("[os] data folder"));
}

TEST(Folders, SharedFoldersFromTheUserDirsFileWithFallbacks) {
    test::TempDir tmp;
    tmp.write("config/user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
              "XDG_VIDEOS_DIR=\"/media/films/\"\n"
              "XDG_VIDEOS_DIR=\"/media/My \\\"Films\\\"\"\n"  // the last one counts; escapes undone
              "XDG_DOWNLOAD_DIR=\"relative/dl\"\n");           // not a form the file may hold
    // XDG_CONFIG_HOME leads to the file written above, while HOME fills in $HOME: "$HOME/Bilder"
    // becomes /home/p/Bilder.
    auto env = env_of({{"HOME", "/home/p"}, {"XDG_CONFIG_HOME", (tmp / "config").string()}});
    EXPECT_EQ(shared_folder(SharedFolder::PICTURES, env).string(), "/home/p/Bilder");
    EXPECT_EQ(shared_folder(SharedFolder::VIDEOS, env).string(), "/media/My \"Films\"");
    // The relative entry counts as absent, so the default name below HOME is used.
    EXPECT_EQ(shared_folder(SharedFolder::DOWNLOADS, env).string(), "/home/p/Downloads");

    // Neither XDG_CONFIG_HOME nor a user-dirs file exists here, so the default has to come from
    // HOME alone.
    auto no_file = env_of({{"HOME", (tmp / "nobody").string()}});
    EXPECT_EQ(shared_folder(SharedFolder::VIDEOS, no_file), tmp / "nobody" / "Videos");
}

}  // namespace
}  // namespace vxr
