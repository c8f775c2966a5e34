// Stand-in: the real panel replaces this file. It holds the preview window of a filter control as the filter editor needs it for now: its
// own rendering manager, a full copy of the edited filter that the editor keeps equal to its own.
#pragma once

#include <memory>

namespace Controls
{
class Control;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class ControlPreviewForm
{
public:
    explicit ControlPreviewForm(Controls::Control* parent);
    ~ControlPreviewForm();
    ControlPreviewForm(const ControlPreviewForm&) = delete;
    ControlPreviewForm& operator=(const ControlPreviewForm&) = delete;

    void release();
    // Made on first use over the application's current image source.
    PVNLib::RenderingManager& get_rendering_manager();
    bool has_rendering_manager() const { return static_cast<bool>(m_manager); }
    void stop_rendering();
    // Forgets the filter.
    void clear();

private:
    std::unique_ptr<PVNLib::RenderingManager> m_manager;
};

} // namespace PVN
