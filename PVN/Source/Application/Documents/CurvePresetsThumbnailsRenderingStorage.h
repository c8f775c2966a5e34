// Thumbnails of the curve presets: each preset is a component that the owner's component manager holds while
// it is listed here; the storage renders them in the order they were added.
#pragma once

#include "Application/Documents/ThumbnailRenderingStorage.h"

#include <string>
#include <vector>

namespace PVNLib
{
class ComponentManager;
}

namespace PVN
{

class CurvePresetsThumbnailsRenderingStorage : public ThumbnailRenderingStorage
{
public:
    CurvePresetsThumbnailsRenderingStorage(std::int32_t width, std::int32_t height);
    ~CurvePresetsThumbnailsRenderingStorage() override;

    // RuntimeError "Component manager was not resetted of curve preset rendering storage %p." when presets
    // are still listed (after the base release has run).
    void release() override;
    void dispose() override {}
    void do_rebuild_queue(std::int32_t mode, std::uint64_t value) override;
    void rebuild_queue() override;

    // Clears the presets of a previous manager first.
    void set_component_manager(PVNLib::ComponentManager* manager);
    // False for a listed name; ArgumentError when the manager has no component of that name (nothing is
    // listed then).
    bool add_preset(const std::wstring& name);
    // Removes the listed presets' components from the manager and empties the list.
    void clear();
    const std::wstring& get_preset_name(std::uint64_t index) const;

protected:
    std::uint64_t get_channel(const QueueItem&) const override { return 1; }

private:
    void check_manager() const;

    PVNLib::ComponentManager* m_manager = nullptr;
    std::vector<std::wstring> m_names;
};

} // namespace PVN
