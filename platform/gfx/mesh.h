#pragma once
// Mesh2D: a 2D triangle mesh with texture coordinates, drawn through the canvas with a texture and an
// optional material (warps, regions). Positions are target pixels (y down), UVs 0..1 with (0,0) at the
// texture's top-left, indices 16-bit, three per triangle.
// Does: refill in place (the vectors keep their capacity, so a 29x29 grid rebuilt on change allocates
// nothing). Does not: own GL objects; the canvas streams it with its batch. Main thread.
#include <cstdint>
#include <vector>

#include "platform/gfx/geometry.h"

namespace vxr {

struct MeshVertex {
    Vec2 position;
    Vec2 uv;
};

class Mesh2D {
public:
    static constexpr int MAX_GRID = 29;  // the largest warp grid: 29 x 29 vertices

    void clear() {
        _vertices.clear();
        _indices.clear();
    }
    std::vector<MeshVertex>& vertices() { return _vertices; }
    const std::vector<MeshVertex>& vertices() const { return _vertices; }
    std::vector<std::uint16_t>& indices() { return _indices; }
    const std::vector<std::uint16_t>& indices() const { return _indices; }

    // Refills as a cols x rows grid over `rect` with UVs 0..1; positions can be moved afterwards.
    void set_grid(int cols, int rows, Rect2 rect);
    // True when every index names a vertex and the index count is a multiple of 3.
    bool valid() const;

private:
    std::vector<MeshVertex> _vertices;
    std::vector<std::uint16_t> _indices;
};

inline void Mesh2D::set_grid(int cols, int rows, Rect2 rect) {
    clear();
    if (cols < 2 || rows < 2) return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            float u = static_cast<float>(c) / static_cast<float>(cols - 1);
            float v = static_cast<float>(r) / static_cast<float>(rows - 1);
            _vertices.push_back({{rect.x + u * rect.w, rect.y + v * rect.h}, {u, v}});
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = 0; c + 1 < cols; ++c) {
            auto i = static_cast<std::uint16_t>(r * cols + c);
            auto j = static_cast<std::uint16_t>(i + cols);
            _indices.insert(_indices.end(), {i, static_cast<std::uint16_t>(i + 1), j,
                                             static_cast<std::uint16_t>(i + 1),
                                             static_cast<std::uint16_t>(j + 1), j});
        }
    }
}

inline bool Mesh2D::valid() const {
    if (_indices.size() % 3 != 0) return false;
    for (auto i : _indices)
        if (i >= _vertices.size()) return false;
    return true;
}

}  // namespace vxr
