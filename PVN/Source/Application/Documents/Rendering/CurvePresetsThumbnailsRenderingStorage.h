// Thumbnails of the curve presets: each listed preset holds a reference to its component in the owner's
// component manager (a curve preset of the manager's presets document, or a component of that name) until
// the list is cleared; the storage renders them in the order they were added.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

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
    // False for a listed name. A curve preset key takes a reference to the preset's component; any other name
    // must name a component of the manager. ArgumentError when neither is there (nothing is listed then).
    bool add_preset(const std::wstring& name);
    // Gives back the references to the listed curve presets, removes the other listed components from the
    // manager and empties the list.
    void clear();
    const std::wstring& get_preset_name(std::uint64_t index) const;

protected:
    std::uint64_t get_channel(const QueueItem&) const override { return 1; }
    // Both targets tell a mismatched origin in one text: "... for block (%i;%i), curve preset rendering storage".
    PVNLib::RenderTarget make_target(const QueueItem& item, bool) const override
    {
        return ThumbnailRenderingStorage::make_target(item, false);
    }

private:
    void check_manager() const;

    struct Listed
    {
        std::wstring name;
        // Held through the manager's curve preset references rather than by component name.
        bool curve_preset = false;
    };

    PVNLib::ComponentManager* m_manager = nullptr;
    std::vector<Listed> m_names;
};

} // namespace PVN
