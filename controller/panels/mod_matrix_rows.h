#pragma once
// The MODE panel's rows of the modulation matrix: the MOD MATRIX section's rows after its two read-outs
// (the on switch, Amount, Base, the recipe chips, five rows per slot) and the AUDIO SPEED section's two
// rows, built with the panel kit into the section being built; relabelled from the matrix's state on its
// `relabel` (a cycle, a recipe, an effect change). Main thread; the rows live in the panel, which the chrome layer owns.
//
//   ModMatrixRows rows(matrix);
//   kit.add_collapsible("MOD MATRIX", false);  ... read-outs ...  rows.build_matrix_rows(kit);
//   kit.add_collapsible("AUDIO SPEED", false);  rows.build_audio_speed_rows(kit);
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "controller/sound/mod_matrix.h"
#include "controller/kit/chip_row.h"
#include "controller/kit/panel_kit.h"

namespace vxr {

class ModMatrixRows {
public:
    explicit ModMatrixRows(ModMatrix& matrix);
    ~ModMatrixRows();
    ModMatrixRows(const ModMatrixRows&) = delete;
    ModMatrixRows& operator=(const ModMatrixRows&) = delete;

    void build_matrix_rows(PanelKit& kit);
    void build_audio_speed_rows(PanelKit& kit);
    // Labels, depth sliders, invert and on toggles from the state, no handler run.
    void refresh();

    struct SlotRows {
        Button* source = nullptr;
        Button* target = nullptr;
        SliderRow* depth = nullptr;
        Toggle* invert = nullptr;
        Button* curve = nullptr;
    };
    Toggle* matrix_on() const { return _on; }
    SliderRow* amount() const { return _amount; }
    SliderRow* base() const { return _base; }
    const std::vector<Button*>& recipes() const { return _recipes; }
    const SlotRows& slot(int i) const { return _slots[static_cast<std::size_t>(i)]; }
    Toggle* speed_on() const { return _speed_on; }
    SliderRow* speed_max() const { return _speed_max; }

private:
    ModMatrix& _m;
    ConnectionId _relabel = 0;
    Toggle* _on = nullptr;
    SliderRow* _amount = nullptr;
    SliderRow* _base = nullptr;
    std::vector<Button*> _recipes;
    std::array<SlotRows, MOD_SLOT_COUNT> _slots{};
    Toggle* _speed_on = nullptr;
    SliderRow* _speed_max = nullptr;
};

}  // namespace vxr
