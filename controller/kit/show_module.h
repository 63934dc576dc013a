#pragma once
// How the show controller joins its concerns. Read this before adding one.
//
// A concern is a ShowModule. Its wing's desk (controller/kit/desk.h) owns it as a member, declared after the
// neighbours it is given, and drives it through this contract, in this order:
//   1. constructor   - takes its neighbours: required ones as references (a missing one does not compile),
//                      one that can truly be absent as an `Optional<T>` whose absent behaviour is written
//                      where it is declared. Makes no controls, opens nothing, emits nothing.
//   2. apply_settings(record) - once, at the settings step of start-up, before any build: copies the
//                      record's values in. May clamp; never marks the settings dirty, never draws.
//   3. build()       - once, at the module's own start-up step: makes its controls, connects to signals,
//                      starts its timers. Neighbours built at earlier steps may be used.
//   4. frame(dt)     - every frame after start-up, at the module's place in the frame order.
//   5. collect_settings(record) - whenever the settings are written (any time after step 2): copies the
//                      module's values out. const: collecting changes nothing.
//   6. back()        - the Back key, offered in the chain's order; true when the module took it.
//   7. pause()       - the app is being paused or closed: what must reach the disk goes now.
// Upward, a module reports through its own signals (settings_changed and the like), which its desk
// connects; downward it calls its neighbours. Main thread only.
//
// A neighbour that is made later than the module (lane B's engine on first arming, an editor on first
// use), or one of a wing above it, is an Optional filled by the desk that makes it.
#include <cstdio>
#include <cstdlib>

namespace vxr {

struct SettingsRecord;

class ShowModule {
public:
    virtual ~ShowModule() = default;
    virtual void apply_settings(const SettingsRecord&) {}
    virtual void build() {}
    virtual void frame(double /*delta_sec*/) {}
    virtual void collect_settings(SettingsRecord&) const {}
    virtual bool back() { return false; }
    virtual void pause() {}
};

// A connection the start-up cannot go on without (an action table's entry, say): a missing one stops the
// start-up here with a message naming it, rather than leaving a control that silently does nothing.
inline void require_connected(bool connected, const char* what) {
    if (connected) return;
    std::fprintf(stderr, "vxr: start-up stopped: %s not connected\n", what);
    std::abort();
}

// A neighbour that may be absent. Never a silent default: the declaration says what the holder does
// without it, and the holder asks `present()` or uses `get()` only where that behaviour is written.
//
//   Optional<Presentation> _display;  // absent (desktop): OUT shows no display, REC refuses
template <class T>
class Optional {
public:
    Optional() = default;  // absent
    explicit Optional(T& t) : _p(&t) {}
    static Optional absent() { return Optional(); }

    // For a neighbour made after its holder; once.
    void fill(T& t) { _p = &t; }
    // For a neighbour that goes before its holder.
    void clear() { _p = nullptr; }

    bool present() const { return _p != nullptr; }
    // Only where present() was checked; otherwise a fault in the holder, reported and stopped here.
    T& get() const {
        if (!_p) {
            std::fprintf(stderr, "vxr: an absent neighbour was used without its check\n");
            std::abort();
        }
        return *_p;
    }
    T* operator->() const { return &get(); }

private:
    T* _p = nullptr;
};

}  // namespace vxr
