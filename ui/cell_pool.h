#pragma once
// CellPool: the realised cells of a virtually scrolled view (the clip grid, the sequencer strip). Holds
// index -> cell for the cells on screen and a stack of hidden spares. A cell is made on the view's cell
// layer the first time one is wanted and never freed (the layer owns it), so scrolling reuses a handful of
// controls.
// Does: realising a range of indices (freeing every cell outside it), freeing one cell or all, counting
// the cells made. Does not: know what a cell shows: the view configures each newly realised cell, places
// every cell in range, and forgets a leaving cell in its own indexes through `on_free`. A Cell is a
// Control with a `picture` (dropped when the cell leaves). Main thread only.
//
//   CellPool<SlotCell> _cells{[this](SlotCell* c) { _forget(c); }};
//   _cells.set_layer(make<Control>("cells"));
//   _cells.realise(first, last, [&](SlotCell* c, int i) { _configure_cell(c, i); },
//                  [&](SlotCell* c, int i) { c->set_rect(_slot_rect(i)); });
#include <cstddef>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/control.h"

namespace vxr {

template <class Cell>
class CellPool {
public:
    // `on_free` runs on a cell leaving the view, before it is hidden; may be empty.
    explicit CellPool(std::function<void(Cell*)> on_free = {}) : _on_free(std::move(on_free)) {}

    void set_layer(Control* layer) { _layer = layer; }  // the view's child that owns the cells
    const std::map<int, Cell*>& realised() const { return _cells; }
    std::size_t made() const { return _made; }
    Cell* at(int index) const {
        auto it = _cells.find(index);
        return it == _cells.end() ? nullptr : it->second;
    }

    // Realises the indices first..last (none when last < first) and frees every cell outside them;
    // configure(cell, i) runs on each newly realised cell, place(cell, i) on every cell in range.
    template <class Configure, class Place>
    void realise(int first, int last, Configure&& configure, Place&& place) {
        std::vector<int> gone;
        for (const auto& [i, c] : _cells)
            if (i < first || i > last) gone.push_back(i);
        for (int i : gone) free(i);
        for (int i = first; i <= last; ++i) {
            Cell* cell;
            auto it = _cells.find(i);
            if (it == _cells.end()) {
                cell = _acquire();
                _cells[i] = cell;
                configure(cell, i);
            } else {
                cell = it->second;
            }
            place(cell, i);
        }
    }

    void free(int index) {
        auto it = _cells.find(index);
        if (it == _cells.end()) return;
        Cell* c = it->second;
        _cells.erase(it);
        if (_on_free) _on_free(c);
        c->hide();
        c->picture.reset();
        _pool.push_back(c);
    }

    void free_all() {
        while (!_cells.empty()) free(_cells.begin()->first);
    }

private:
    Cell* _acquire() {
        Cell* c;
        if (_pool.empty()) {
            c = _layer->template make<Cell>();
            ++_made;
        } else {
            c = _pool.back();
            _pool.pop_back();
        }
        c->show();
        return c;
    }

    std::function<void(Cell*)> _on_free;
    Control* _layer = nullptr;
    std::map<int, Cell*> _cells;
    std::vector<Cell*> _pool;
    std::size_t _made = 0;
};

}  // namespace vxr
