// Include direction: every #include "..." in a layer's folder names a file of that layer or of a layer it
// stands on, so a lower layer never reaches up (CMake's links alone would not catch a header-only use).
//   test_layering [--plant FILE=HEADER] SOURCE_DIR LAYER=FOLDER=REACH,REACH,... ...
// REACH lists the layers LAYER may include from: itself and all it stands on (cmake/layers.cmake writes
// them from the declarations). A file belongs to the layer with the longest folder that holds it, so a
// subfolder declared as a layer of its own is that layer. Each wrong include is printed as
// FILE:LINE: ...; the exit status is 1 if there is one, or if no include was read at all. --plant reads FILE
// as if it ended with #include "HEADER", so a test can show that an include against the arrows is caught.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string name;
    std::string folder;  // relative to the source folder, no trailing slash
    std::set<std::string> reach;
};

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, sep);) parts.push_back(part);
    return parts;
}

// The layer owning `path` (relative, '/'-separated): the one with the longest folder holding it.
const Layer* owner(const std::vector<Layer>& layers, const std::string& path) {
    const Layer* best = nullptr;
    for (const Layer& l : layers) {
        if (path.size() <= l.folder.size() || path.compare(0, l.folder.size(), l.folder) != 0 ||
            path[l.folder.size()] != '/')
            continue;
        if (!best || l.folder.size() > best->folder.size()) best = &l;
    }
    return best;
}

bool is_source(const fs::path& p) {
    static const std::set<std::string> exts{".h", ".hpp", ".inl", ".c", ".cpp"};
    return exts.count(p.extension().string()) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string plant_file, plant_header;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--plant") {
        const std::string plant = argv[2];
        const size_t eq = plant.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "test_layering: --plant takes FILE=HEADER\n");
            return 2;
        }
        plant_file = plant.substr(0, eq);
        plant_header = plant.substr(eq + 1);
        first = 3;
    }
    if (argc < first + 2) {
        std::fprintf(stderr, "usage: test_layering [--plant FILE=HEADER] SOURCE_DIR LAYER=FOLDER=REACH,... ...\n");
        return 2;
    }
    const fs::path root = argv[first];
    std::vector<Layer> layers;
    for (int i = first + 1; i < argc; ++i) {
        const std::vector<std::string> f = split(argv[i], '=');
        if (f.size() != 3 || f[0].empty() || f[1].empty()) {
            std::fprintf(stderr, "test_layering: bad layer argument '%s'\n", argv[i]);
            return 2;
        }
        const std::vector<std::string> reach = split(f[2], ',');
        layers.push_back({f[0], f[1], {reach.begin(), reach.end()}});
    }

    std::set<std::string> files;  // relative paths; a subfolder layer's files are found twice
    for (const Layer& l : layers) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root / l.folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file() && is_source(it->path()))
                files.insert(it->path().lexically_relative(root).generic_string());
    }

    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    int includes = 0, wrong = 0;
    for (const std::string& file : files) {
        const Layer* from = owner(layers, file);
        std::ifstream file_in(root / file);
        std::stringstream in;
        in << file_in.rdbuf();
        if (file == plant_file) in << "\n#include \"" << plant_header << "\"\n";
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include_line)) continue;
            ++includes;
            // Root-relative as the project writes them; else relative to the including file's folder.
            std::string target = m[1].str();
            const Layer* to = owner(layers, target);
            if (!to) {
                const fs::path near = (fs::path(file).parent_path() / target).lexically_normal();
                if (fs::exists(root / near)) {
                    target = near.generic_string();
                    to = owner(layers, target);
                }
            }
            if (!to || !from || from->reach.count(to->name)) continue;
            ++wrong;
            std::printf("%s:%d: layer %s includes \"%s\" of layer %s, which %s does not stand on\n", file.c_str(),
                        number, from->name.c_str(), m[1].str().c_str(), to->name.c_str(), from->name.c_str());
        }
    }
    if (includes == 0) {
        std::printf("test_layering: no #include \"...\" line found under %s\n", root.c_str());
        return 1;
    }
    std::printf("test_layering: %d files, %d includes, %d against the layer arrows\n",
                static_cast<int>(files.size()), includes, wrong);
    return wrong ? 1 : 0;
}
