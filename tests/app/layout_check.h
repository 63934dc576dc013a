#pragma once
// A look over a live interface tree for what a performer would see as broken layout: two visible texts
// or controls under one parent that lie over each other, a text wider than its own box, and a control cut
// off by a parent that clips it. Texts are measured by their ink (the lines as drawn, aligned in their
// box), controls by their rectangle. Content that scrolls (a scroll area's rows, the grid's and the
// strip's cell layers) may pass its clipping parent along the scrolling axis; that is scrolling, not a
// fault. Dialogs lie over the chrome by design and are compared only within themselves.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/font.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/text_field.h"
#include "platform/ui/ui_root.h"
#include "ui/j6_dialog.h"

namespace vxr::test {

inline Rect2 rect_and(Rect2 a, Rect2 b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.right(), b.right()), y1 = std::min(a.bottom(), b.bottom());
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

inline bool overlaps(Rect2 a, Rect2 b, float slack = 0.5f) {
    Rect2 r = rect_and(a, b);
    return r.w > slack && r.h > slack;
}

class LayoutCheck {
public:
    explicit LayoutCheck(UiRoot& ui) : _ui(ui) {}

    // Every fault of the tree as it is laid out now, one line each; `where` names the case.
    std::vector<std::string> faults(const std::string& where) {
        _where = where;
        _out.clear();
        _ui.update_layout();
        const Vec2 s = _ui.size();
        _walk(&_ui, Rect2{0, 0, s.x, s.y}, false, false);
        return _out;
    }

private:
    struct Piece {
        Control* control;
        Rect2 box;        // global: a control's rectangle, a text's box (or its ink where it spills)
        float text_w = -1;  // a text that fits its box: its width, placed by an alignment the label keeps
    };

    // The places a fitting text may take in its box: left, centred, right.
    static std::vector<Rect2> places(const Piece& p) {
        if (p.text_w < 0) return {p.box};
        const float w = p.text_w, x = p.box.x, spare = p.box.w - w;
        return {{x, p.box.y, w, p.box.h}, {x + spare / 2, p.box.y, w, p.box.h}, {x + spare, p.box.y, w, p.box.h}};
    }

    // Two pieces meet when they meet wherever their texts sit in their boxes.
    static bool meet(const Piece& a, const Piece& b) {
        for (Rect2 ra : places(a))
            for (Rect2 rb : places(b))
                if (!overlaps(ra, rb)) return false;
        return true;
    }

    // Controls that paint an opaque background: what lies beneath them, drawn earlier, is hidden.
    static bool covers(Control* c) {
        const std::string& n = c->name();
        return n == "ClipGrid" || n == "SequenceStrip" || n.size() > 6 && n.substr(n.size() - 6) == "_panel" ||
               n == "PerfStrip";
    }

    static std::string name_of(Control* c) {
        std::string n = c->name();
        if (auto* l = dynamic_cast<Label*>(c)) n += " '" + l->text() + "'";
        if (auto* b = dynamic_cast<Button*>(c)) n += " '" + b->text() + "'";
        for (Control* p = c->parent_control(); p && p->parent_control(); p = p->parent_control()) {
            if (!p->name().empty() && p->name() != "label") {
                n += " in " + p->name();
                break;
            }
        }
        return n;
    }

    static bool is_piece(Control* c) {
        return dynamic_cast<Label*>(c) || dynamic_cast<Button*>(c) || dynamic_cast<TextField*>(c) ||
               dynamic_cast<Slider*>(c);
    }

    // The ink of a label's text, in global px; empty for no text.
    static Rect2 ink(Label* l) {
        Rect2 g = l->global_rect();
        Font* f = l->font();
        if (!f || l->text().empty()) return {g.x, g.y, 0, 0};
        std::vector<std::string> lines = l->visible_lines();
        float lh = f->line_height(), total = lh * static_cast<float>(lines.size());
        float w = 0;
        for (const std::string& line : lines) w = std::max(w, f->text_width(line));
        return {g.x, g.y, w, total};  // aligned below
    }

    static Rect2 aligned_ink(Label* l) {
        Rect2 g = l->global_rect(), r = ink(l);
        if (r.w <= 0) return r;
        // The label draws its lines centred, right-aligned or from the left, and the block vertically.
        // Its own alignment is private; a text as wide as its box or narrower is placed within the box, a
        // wider one spills from the edge the alignment gives. Both are bounded by the box plus the spill.
        float spill = std::max(0.0f, r.w - g.w);
        float x0 = g.x, x1 = g.x + std::max(r.w, g.w);
        if (spill > 0) {
            // Unknown side: take the whole possible spread, which is what a neighbour could be hit by.
            x0 = g.x - spill;
            x1 = g.right() + spill;
        } else {
            x0 = g.x;
            x1 = g.right();
        }
        float vspill = std::max(0.0f, r.h - g.h);
        return {x0, g.y - vspill, x1 - x0, std::max(r.h, g.h) + 2 * vspill};
    }

    void _fault(const std::string& text) { _out.push_back(_where + ": " + text); }

    // `clip`: the visible area left by clipping ancestors (global); `scroll_x`/`scroll_y`: inside content
    // that scrolls along that axis.
    void _walk(Control* c, Rect2 clip, bool scroll_x, bool scroll_y) {
        std::vector<Piece> pieces;
        std::vector<std::pair<Control*, std::vector<Piece>>> groups;
        for (Control* k : c->child_controls()) {
            if (!k->is_visible() || k->is_queued_for_deletion() || k->opacity() <= 0.0f) continue;
            if (dynamic_cast<J6Dialog*>(k)) {  // over everything by design: only its own insides count
                _walk(k, clip, false, false);
                continue;
            }
            std::vector<Piece> mine;
            _collect(k, mine, clip);
            groups.push_back({k, mine});
        }
        // A covering child hides the pieces of the children drawn before it.
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (!covers(groups[j].first)) continue;
            const Rect2 cover = rect_and(groups[j].first->global_rect(), clip);
            for (std::size_t i = 0; i < j; ++i)
                std::erase_if(groups[i].second, [&](const Piece& p) { return overlaps(p.box, cover); });
        }
        // Pieces under different children of one parent must not meet; within one child, that child's own
        // walk compares them.
        for (std::size_t i = 0; i < groups.size(); ++i)
            for (std::size_t j = i + 1; j < groups.size(); ++j)
                for (const Piece& a : groups[i].second)
                    for (const Piece& b : groups[j].second)
                        if (meet(a, b))
                            _fault(name_of(a.control) + " overlaps " + name_of(b.control));
        for (auto& [k, mine] : groups) {
            (void)mine;
            _check_piece(k, clip, scroll_x, scroll_y);
            Rect2 inner = clip;
            if (k->clip_contents()) inner = rect_and(clip, k->global_rect());
            bool sx = scroll_x, sy = scroll_y;
            if (auto* sa = dynamic_cast<ScrollArea*>(k)) {
                sy = sy || sa->max_scroll().y > 0;
                sx = sx || sa->max_scroll().x > 0;
            }
            if (k->name() == "cells") sx = sy = true;  // the grid's and the strip's recycled cells
            _walk(k, inner, sx, sy);
        }
    }

    // The pieces of a subtree, but not through another clipping scroller's cells.
    // The pieces of a subtree as far as they show (cut by the clipping parents), not the recycled cells.
    void _collect(Control* c, std::vector<Piece>& out, Rect2 clip) {
        if (!c->is_visible() || c->is_queued_for_deletion() || c->opacity() <= 0.0f) return;
        if (c->name() == "cells") return;
        if (is_piece(c)) {
            auto* l = dynamic_cast<Label*>(c);
            Piece p{c, c->global_rect()};
            if (l) {
                Rect2 r = ink(l);
                if (r.w <= 0) return;  // no text
                if (r.w <= p.box.w + 0.5f && r.h <= p.box.h + 0.5f) p.text_w = r.w;
                else p.box = aligned_ink(l);
            }
            Rect2 shown = rect_and(p.box, clip);
            if (shown.w <= 0.5f || shown.h <= 0.5f) return;
            if (p.text_w < 0) p.box = shown;
            out.push_back(p);
            return;  // a button's own label is part of it
        }
        if (c->clip_contents()) clip = rect_and(clip, c->global_rect());
        for (Control* k : c->child_controls()) _collect(k, out, clip);
    }

    void _check_piece(Control* c, Rect2 clip, bool scroll_x, bool scroll_y) {
        if (!is_piece(c)) return;
        Rect2 g = c->global_rect();
        if (auto* l = dynamic_cast<Label*>(c)) {
            Rect2 r = ink(l);
            if (r.w > g.w + 0.5f || r.h > g.h + 0.5f) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " needs %.0fx%.0f, has %.0fx%.0f", r.w, r.h, g.w, g.h);
                _fault(name_of(c) + buf);
            }
            g = aligned_ink(l);
            if (g.w <= 0) return;
        } else if (auto* b = dynamic_cast<Button*>(c)) {
            Vec2 m = b->minimum_size();
            if (m.x > g.w + 0.5f || m.y > g.h + 0.5f) {
                char buf[96];
                std::snprintf(buf, sizeof buf, " needs %.0fx%.0f, has %.0fx%.0f", m.x, m.y, g.w, g.h);
                _fault(name_of(c) + buf);
            }
        }
        bool cut_x = g.x < clip.x - 0.5f || g.right() > clip.right() + 0.5f;
        bool cut_y = g.y < clip.y - 0.5f || g.bottom() > clip.bottom() + 0.5f;
        if ((cut_x && !scroll_x) || (cut_y && !scroll_y)) {
            char buf[128];
            std::snprintf(buf, sizeof buf, " cut off: %.0f,%.0f %.0fx%.0f outside %.0f,%.0f %.0fx%.0f", g.x, g.y, g.w,
                          g.h, clip.x, clip.y, clip.w, clip.h);
            _fault(name_of(c) + buf);
        }
    }

    UiRoot& _ui;
    std::string _where;
    std::vector<std::string> _out;
};

}  // namespace vxr::test
