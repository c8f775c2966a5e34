// Applying a preset in the filter editor: the preview takes the preset and loads the images it names while
// the window is disabled; once they are loaded the other copies take it and the undo step (when one waits) is
// recorded. A cancel, a loading error or a failure part-way puts the preview and the copies back on the preset
// that was in effect, records nothing and enables the window again.
#pragma once

#include "Application/Actions/BaseAction.h"

#include "PVNLib/Filters/Preset.h"

#include <memory>
#include <optional>

namespace PVN
{

class EditorPresetApplication
{
public:
    // What the application changes: the form's window, the preview copy (whose apply starts the image
    // loading, possibly completing at once), the other copies, and the undo list.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void set_window_enabled(bool enabled) = 0;
        virtual void apply_to_preview(const PVNLib::Preset& preset) = 0;
        virtual void apply_to_copies(const PVNLib::Preset& preset) = 0;
        virtual void record(const BaseAction& action) = 0;
    };

    explicit EditorPresetApplication(Host& host) : m_host(host) {}

    // previous: the preset in effect now; action: the undo step to record once the images are loaded, or none.
    // A preset still loading is rolled back first. A failure rolls back and is raised.
    void begin(const PVNLib::Preset& previous, const PVNLib::Preset& preset, std::unique_ptr<BaseAction> action);
    // The images are loaded; the preview's state as a preset reaches the other copies.
    void complete(const PVNLib::Preset& shown);
    // Cancelled or failed: back to the previous preset. Nothing happens when no preset is loading.
    void roll_back();
    // Forgets the application under way without touching the copies or the window (the form goes).
    void discard();
    bool is_loading() const { return m_previous.has_value(); }
    // Inside begin's application to the preview.
    bool is_applying() const { return m_applying; }

private:
    Host& m_host;
    std::optional<PVNLib::Preset> m_previous;
    std::unique_ptr<BaseAction> m_action;
    // Set from begin until the preview's apply returned: a completion raised inside it waits for the return.
    bool m_applying = false;
    std::optional<PVNLib::Preset> m_completed;
};

} // namespace PVN
