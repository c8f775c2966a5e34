// The drop-down list of curve presets: each entry is a preset's caption and key, shown with the preset's
// thumbnail once the curve presets renderer has made it (a tinted placeholder until then).
#pragma once

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"

#include "Controls/SystemColors.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/OwnedFont.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PVN
{

class CurvePresetsViewControl : public Controls::ComboBox,
                                public CurvePresetsRenderer::View,
                                public virtual Zelk::Features::NonCopyable
{
public:
    // Attaches itself to the renderer (its StateError for a second attachment fails the construction).
    CurvePresetsViewControl(Controls::Control* parent, CurvePresetsRenderer* renderer);
    ~CurvePresetsViewControl() override;

    void release() override;
    void dispose() override;

    // Requests the preset's thumbnail, then appends the entry.
    void add_preset(const std::wstring& caption, const std::wstring& key);
    // -1 .. count - 1 (ArgumentError "Invalid index %i for control %ls." otherwise); a new index is selected
    // in the list and raises the change event.
    void set_selected_index(std::int32_t index);
    std::int32_t get_selected_index() const { return m_selected_index; }
    // Draws one entry of an owner-drawn list (bound to the list's draw-item event): the background by the
    // entry's state, the thumbnail (or its placeholder) in a square of the entry's height at the left, the
    // caption after it. Index -1 fills the region with the window colour.
    void on_draw_item(const Controls::DrawItemEventArgs& arguments);
    // Redraws the entries of that preset; the selected one invalidates the control.
    void on_thumbnail_ready(const std::wstring& key) override;
    std::wstring describe_view() const override;

    const std::vector<std::pair<std::wstring, std::wstring>>& get_items() const { return m_items; }

    // Raised on every change of the selection, by the user or by set_selected_index
    // (ControlNotificationEventArgs, sender = the view).
    Controls::ControlEvent m_change_event;

private:
    void on_combo_selection_change(const Controls::ControlNotificationEventArgs& arguments);
    void raise_change();
    void show_thumbnail(std::uint32_t index);
    void detach();
    void draw_thumbnail(Zelk::GraphicsContext& context, const std::wstring& key, const Zelk::Graphics::Rect& square,
                        const Controls::RGBColor& text) const;

    CurvePresetsRenderer* m_renderer;
    // Caption first, key second, in the order of the list's entries.
    std::vector<std::pair<std::wstring, std::wstring>> m_items;
    std::int32_t m_selected_index = -1;
    // The default font while the control has none of its own.
    Controls::OwnedFont m_fallback_font;
};

} // namespace PVN
