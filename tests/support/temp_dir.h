#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when the object goes.
#include <filesystem>
#include <string>

namespace vxr::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::string& name) const { return _path / name; }
    // Writes `bytes` to a file inside the folder (creating subfolders) and returns its path.
    std::filesystem::path write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path _path;
};

std::string read_file(const std::filesystem::path& p);

}  // namespace vxr::test
