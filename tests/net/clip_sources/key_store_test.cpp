// The drive's key stores on their real paths: a stand-in for the secret service's client (a script that
// keeps the secret in a file and can be told to fail its lookups), and key files in a temp folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "net/drive/secret_key_store.h"
#include "net/drive/token_store.h"
#include "platform/os/files.h"
#include "platform/os/log.h"

namespace vxr {
namespace {
namespace fs = std::filesystem;

struct KeyFolder : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("vxr_keys_" + std::to_string(getpid()));
    fs::path tool = dir / "secret-tool";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Lookups fail like a locked keyring while "locked" exists; stores are counted in "stores".
        std::ofstream(tool) << "#!/bin/sh\n"
                            << "cd '" << dir.string() << "'\n"
                            << "case \"$1\" in\n"
                            << "lookup) if [ -e locked ]; then echo 'secret-tool: Cannot unlock the keyring' >&2; "
                               "exit 1; fi; cat secret 2>/dev/null || exit 1;;\n"
                            << "store) echo x >> stores; cat > secret;;\n"
                            << "esac\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(dir); }
    void lock(bool on) {
        if (on) std::ofstream(dir / "locked") << "";
        else fs::remove(dir / "locked");
    }
    std::string read(const fs::path& p) {
        std::string s;
        read_file(p, s);
        return s;
    }
};

TEST_F(KeyFolder, KeyLookupFails) {
    LogCapture log;
    const fs::path store_file = dir / "drive_auth.cfg";
    {
        FallbackKeyStore keys(std::make_unique<SecretServiceKeyStore>(tool.string()),
                              std::make_unique<FileKeyStore>(dir / "file.key"));
        DriveTokenStore store(store_file, keys);
        ASSERT_TRUE(store.save({"RT-1", "AT-1", 99}));
    }
    const std::string secret = read(dir / "secret"), sealed = read(store_file);
    ASSERT_EQ(read(dir / "stores"), "x\n");

    // The keyring is locked: every operation fails with the reason and changes nothing.
    lock(true);
    FallbackKeyStore keys(std::make_unique<SecretServiceKeyStore>(tool.string()),
                          std::make_unique<FileKeyStore>(dir / "file.key"));
    EXPECT_FALSE(keys.key());
    EXPECT_EQ(keys.failure(), "the secret service's lookup failed: secret-tool: Cannot unlock the keyring");
    DriveTokenStore store(store_file, keys);
    EXPECT_TRUE(store.load().refresh_token.empty());
    EXPECT_FALSE(store.save({"RT-2", "AT-2", 1}));
    EXPECT_TRUE(log.contains("token store left as it is: the secret service's lookup failed")) << log.text();
    EXPECT_EQ(read(dir / "stores"), "x\n");  // no new key stored over the old one
    EXPECT_EQ(read(dir / "secret"), secret);
    EXPECT_EQ(read(store_file), sealed);
    EXPECT_FALSE(fs::exists(dir / "file.key"));  // nor one made beside it

    // Unlocked again: the sign-in is still there.
    lock(false);
    EXPECT_EQ(store.load().refresh_token, "RT-1");
}

TEST_F(KeyFolder, AKeyFileOpenToOthersIsTightened) {
    const fs::path file = dir / "k" / "drive_store.key";
    FileKeyStore keys(file);
    const auto k = keys.key();
    ASSERT_TRUE(k);
    ::chmod(file.c_str(), 0644);
    LogCapture log;
    EXPECT_EQ(FileKeyStore(file).key(), k);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.contains("was open to others; now owner-only")) << log.text();
}

}  // namespace
}  // namespace vxr
