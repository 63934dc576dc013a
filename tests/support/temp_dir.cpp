/*
 * Ties a folder's life to an object and opens files as binary, so bytes pass through unchanged.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vxr::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vxr-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so tmpl is copied to _path only
    // afterwards.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    _path = tmpl;
}

TempDir::~TempDir() {
    // With ec given, a failed removal is ignored instead of thrown from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& bytes) const {
    auto p = _path / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vxr::test
