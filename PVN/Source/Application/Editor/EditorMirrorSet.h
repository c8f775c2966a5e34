// The six copies of the edited filter, each in its own rendering manager, in the fixed order every change
// visits them: the workspace's copy (the master, which also renders the thumbnails), the preview's, the
// presets panel's, the filter controls', the component settings' and the control preview window's. Items are
// matched between copies by name. A change that fails in a copy after the master took it leaves the copies
// different: they are loaded again from the master and the failure is logged, so that all six stay equal.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{
class ComponentManager;
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class EditorMirrorSet
{
public:
    enum Copy : std::size_t
    {
        EDITOR,
        PREVIEW,
        PRESETS,
        FILTER_CONTROLS,
        COMPONENT_SETTINGS,
        CONTROL_PREVIEW,
        COPY_COUNT,
    };
    using Change = std::function<void(PVNLib::ComponentManager& manager, Copy copy)>;
    using Log = std::function<void(const std::wstring& message)>;

    EditorMirrorSet();
    ~EditorMirrorSet();
    EditorMirrorSet(const EditorMirrorSet&) = delete;
    EditorMirrorSet& operator=(const EditorMirrorSet&) = delete;

    // Null leaves the copy out (a panel without a rendering manager).
    void set_copy(Copy copy, PVNLib::RenderingManager* manager) { m_copies[copy] = manager; }
    PVNLib::RenderingManager* get_copy(Copy copy) const { return m_copies[copy]; }
    void set_log(Log log) { m_log = std::move(log); }
    void clear();

    // Runs the change on every copy in order. A failure in the master goes to the caller (the other copies were
    // not touched); a failure in another copy makes the copies equal to the master again, is logged, and the
    // change counts as made.
    void apply(const Change& change);
    // The same over the listed copies, in the list's order; a copy left out is not visited.
    void apply(const std::vector<Copy>& order, const Change& change);
    // Loads every copy but the master again from the master's current graph.
    void resynchronise();

    // The master's graph as a filter of its own (the custom classes, groups and components).
    static std::unique_ptr<PVNLib::FilterInfo> snapshot(PVNLib::ComponentManager& master);

private:
    std::array<PVNLib::RenderingManager*, COPY_COUNT> m_copies{};
    Log m_log;
    // The snapshots the copies were loaded from: the managers keep pointing at them.
    std::vector<std::unique_ptr<PVNLib::FilterInfo>> m_snapshots;
};

} // namespace PVN
