// The editor's update lock and the refreshes it defers. While the lock is held a refresh request only sets
// its pending flag (and ORs its mode bits in); the release that brings the lock to 0 runs every pending
// refresh once, in a fixed order, then clears the flags.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace PVN
{

class EditorUpdateLock
{
public:
    // In the order the last release runs them.
    enum Refresh : std::size_t
    {
        REFRESH_ALL,
        RELAYOUT,
        PROPERTIES,
        COMPONENT_SETTINGS,
        FILTER_CONTROLS,
        CONTROLS_ORDER,
        THUMBNAILS,
        RANDOMIZE,
        PRESETS,
        SETTINGS_CONTROLS,
        RENDERING,
        REFRESH_COUNT,
    };
    // Runs one refresh with its accumulated mode.
    using Runner = std::function<void(Refresh refresh, std::uint32_t mode)>;

    explicit EditorUpdateLock(Runner runner) : m_runner(std::move(runner)) {}

    void lock() { ++m_counter; }
    // StateError "Update lock counter underflow in filter editor form." at 0 (nothing changes). Otherwise one
    // level is released, then `released` runs (the level taken beside this one goes), then, at 0, the pending
    // refreshes.
    void unlock(const std::function<void()>& released = {});
    bool is_locked() const { return m_counter != 0; }
    std::int32_t get_counter() const { return m_counter; }

    // True when the refresh may run now; false when it was recorded for the release.
    bool request(Refresh refresh, std::uint32_t mode = 0);
    bool is_pending(Refresh refresh) const { return m_pending[refresh]; }
    // A pending refresh that another one makes needless is dropped with its mode.
    void cancel(Refresh refresh)
    {
        m_pending[refresh] = false;
        m_modes[refresh] = 0;
    }
    std::uint32_t get_mode(Refresh refresh) const { return m_modes[refresh]; }
    // StateError "Unable to clear update flags while the update is still in progress." while locked.
    void clear_flags();
    // Back to unlocked with nothing pending (a new session).
    void reset();

private:
    Runner m_runner;
    std::int32_t m_counter = 0;
    std::array<bool, REFRESH_COUNT> m_pending{};
    std::array<std::uint32_t, REFRESH_COUNT> m_modes{};
};

} // namespace PVN
