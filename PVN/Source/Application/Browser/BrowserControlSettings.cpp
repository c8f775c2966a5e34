// The Settings page's fixed controls (size, seamless), the locks and the randomize panel's presets: each change
// becomes a change of the active document's settings or filter, the same change in the controls' own thumbnail
// context, and a restarted preview.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Panels/RandomizeLocks.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Panels/ApplyRandomizePresetEventArgs.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Panels/RandomizePanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/PresetRandomization.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

namespace
{

PVNLib::RootComponent& root_of(PVNLib::RenderingContext& context)
{
    return *Zelk::checked_cast<PVNLib::RootComponent>(&context.get_component_manager().get_root_map());
}

bool allow_render_preview(ServicesHost& services)
{
    return services.get_preferences().get_allow_render_preview();
}

} // namespace

void BrowserControlsArea::bind_control_settings()
{
    using Zelk::Events::make_invoke_adapter;
    FilterControls& controls = *m_side.filter_controls;
    controls.on_size_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_size_changed));
    controls.on_seamless_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_seamless_changed));
    controls.on_size_lock_changed.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_size_lock_changed));
    controls.on_variation_lock_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_variation_lock_changed));
    controls.on_control_lock_changed.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_control_lock_changed));
    controls.on_apply_randomize_preset.set_handler(
        make_invoke_adapter(this, &BrowserControlsArea::on_randomize_preset));
    controls.on_unlock_all.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_unlock_all));
    controls.on_reset_locks.set_handler(make_invoke_adapter(this, &BrowserControlsArea::on_reset_locks));
}

void BrowserControlsArea::update_settings_controls()
{
    check_filter_loaded();
    // The controls of a filter whose images are still loading are built, and follow the settings, once they are
    // there.
    if (!m_side.filter_controls || !m_side.filter_controls->has_fixed_controls())
        return;
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    const PVNLib::RenderingSettings settings = manager.get_settings(true);
    const PVNLib::Map& root = manager.get_component_manager().get_root_map();
    const auto* root_component = dynamic_cast<const PVNLib::RootComponent*>(&root);
    if (root_component == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected root component type %ls in rendering manager %p.",
                                                     Zelk::describe_object(&root).c_str(),
                                                     static_cast<const void*>(&manager)));
    FilterControls& controls = *m_side.filter_controls;
    Controls::ValueControl& size = controls.get_size_control();
    Controls::ValueControl& variation = controls.get_variation_control();
    Controls::CheckBox& seamless = controls.get_seamless_control();
    variation.set_enabled(manager.has_variation());
    controls.get_variation_lock_control().set_enabled(manager.has_variation());
    size.set_enabled(manager.has_size());
    controls.get_size_lock_control().set_enabled(manager.has_size());
    seamless.set_enabled(manager.can_be_seamless());
    FilterControlsParts::muted(variation.change_event, [&] {
        variation.set_value(static_cast<std::uint32_t>(std::clamp(settings.variation, 1, 30000)));
    });
    FilterControlsParts::muted(seamless.click_event, [&] { seamless.set_checked(settings.seamless); });
    // A seamless filter with discrete components offers its discrete sizes, any other the size range.
    FilterControlsParts::muted(size.change_event, [&] {
        const std::vector<double> discrete =
            settings.seamless && manager.get_component_manager().has_discrete_components()
                ? manager.get_discrete_sizes()
                : std::vector<double>();
        if (!discrete.empty())
        {
            size.set_type(Controls::VALUE_LIST);
            size.set_values_list(discrete);
            size.set_list_value(discrete[size.snap_to_list(settings.size)]);
            return;
        }
        const PVNLib::RenderingContext::SizeRange range = manager.get_size_range();
        const double maximum = std::max<double>(range.maximum, range.minimum);
        size.set_type(Controls::VALUE_QUADRATIC);
        size.set_real_range(range.minimum, maximum, 10, 1);
        size.set_real_value(std::clamp(settings.size, range.minimum, maximum));
    });
    update_seamless_region();
    // The Lighting page shows the filter's lighting; a project's category offers only the factory environments,
    // which a project file can name.
    if (m_side.lighting != nullptr)
    {
        const PVNLib::FilterCategory* category = m_navigation.get_current_category();
        const bool project = category != nullptr && category->get_type() == PVNLib::CATEGORY_PROJECT;
        FilterControlsParts::muted(m_side.lighting->m_on_change, [&] {
            m_side.lighting->set_lighting_settings(root_component->get_lighting_settings(), project);
        });
    }
    // The preview repeats and frames a seamless render at its region; any other render at the image's size, untiled.
    if (Controls::FilterPreview* preview = m_tabs.active_preview())
    {
        if (settings.seamless && settings.sampling_rate > 0)
            preview->set_tile_geometry(manager.get_component_manager().has_discrete_components(),
                                       settings.size / settings.sampling_rate);
        else
            preview->invalidate_tiled_view(true);
        // The preview tells what the picture lacks for this filter: a selection it reads, or, for a seamless
        // discrete render that depends on the pixels, an aspect ratio that whole tiles can cover.
        const PVNLib::ComponentManager& components = manager.get_component_manager();
        PVNLib::DataExchange& exchange = *m_documents.get_active_document()->get_data_exchange();
        preview->set_selection_required(!exchange.has_selection() && components.has_connected_selection());
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange.get_image_size(width, height);
        const std::int32_t shorter = std::min(width, height);
        const bool whole_ratio = shorter > 0 && std::max(width, height) % shorter == 0;
        preview->set_tiling_warning(settings.seamless && components.has_discrete_components() && !whole_ratio &&
                                    components.has_pixel_size_components());
    }
    m_pages.update_lighting_tab();
    // Show Border is offered, and drawn, only for a seamless render.
    m_commands.update_commands();
}

void BrowserControlsArea::restart_randomize_history()
{
    if (m_side.filter_controls && m_side.filter_controls->has_fixed_controls())
        m_side.filter_controls->get_randomize_control().validate_randomize_preset(true);
}

void BrowserControlsArea::on_size_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        FilterControls& controls = *m_side.filter_controls;
        const Controls::ValueControl& control = controls.get_size_control();
        const double value = control.get_type() == Controls::VALUE_LIST        ? control.get_list_value()
                             : control.get_type() == Controls::VALUE_QUADRATIC ? control.get_real_value()
                                                                               : 0.0;
        PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        if (settings.size == value)
            return;
        settings.size = value;
        manager.set_settings(settings);
        const PVNLib::RenderingSettings effective = manager.get_settings(true);
        if (Controls::FilterPreview* preview = m_tabs.active_preview())
            preview->set_tile_geometry(effective.seamless && manager.get_component_manager().has_discrete_components(),
                                       effective.size / effective.sampling_rate);
        m_tabs.restart_after_change();
        controls.get_randomize_control().validate_randomize_preset(false);
        // The thumbnails keep the document's relative size: min(width, height) * sampling rate / size.
        if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager();
            thumbnails != nullptr && effective.size > 0)
        {
            const double relative =
                std::min(effective.output_width, effective.output_height) / effective.size * effective.sampling_rate;
            PVNLib::RenderingSettings own = thumbnails->get_settings(false);
            if (relative > 0)
                own.size = std::min(own.output_width, own.output_height) * own.sampling_rate / relative;
            controls.stop_thumbnails();
            thumbnails->set_settings(own);
            controls.request_thumbnails(true);
        }
        m_documents.note_filter_use();
        // The seamless region that a save or a host keeps follows the new size.
        update_seamless_region();
    });
}

// A seamless render of a filter with discrete components keeps only whole seamless regions: the shade covers
// the part of the image beyond the last one. Any other render keeps the whole image.
void BrowserControlsArea::update_seamless_region()
{
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    const PVNLib::RenderingSettings effective = manager.get_settings(true);
    PVNLib::DataExchange& exchange = *m_documents.get_active_document()->get_data_exchange();
    PVNLib::DataExchange::Shade shade = exchange.get_shade();
    shade.m_offset_x = 0;
    shade.m_offset_y = 0;
    if (effective.seamless && effective.sampling_rate > 0 && manager.get_component_manager().has_discrete_components())
    {
        std::int32_t width = effective.output_width;
        std::int32_t height = effective.output_height;
        PVNLib::Renderer::fit_discrete_seamless_size(width, height, effective.size / effective.sampling_rate);
        shade.m_offset_x = width;
        shade.m_offset_y = height;
    }
    exchange.set_shade(shade);
}

void BrowserControlsArea::on_seamless_changed(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        FilterControls& controls = *m_side.filter_controls;
        PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
        const double size_before = manager.get_settings(true).size;
        const bool seamless = controls.get_seamless_control().is_checked();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.seamless = seamless;
        manager.set_settings(settings);
        if (Controls::FilterPreview* preview = m_tabs.active_preview())
            preview->set_content_state(Controls::FilterPreview::CONTENT_IMAGE);
        update_settings_controls();
        m_tabs.restart_preview(false);
        if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
        {
            controls.stop_thumbnails();
            PVNLib::RenderingSettings own = thumbnails->get_settings(false);
            own.seamless = seamless;
            thumbnails->set_settings(own);
            controls.request_thumbnails(true);
        }
        m_documents.note_filter_use();
        if (manager.get_settings(true).size != size_before)
            controls.get_randomize_control().validate_randomize_preset(false);
    });
}

template <class Change>
void BrowserControlsArea::change_fixed_lock(Change change)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        check_filter_loaded();
        PVNLib::LocksInfo& locks = m_documents.get_active_document()->get_filter()->get_locks();
        if (!change(locks))
            return;
        locks.set_changed(true);
        m_side.filter_controls->get_randomize_control().validate_randomize_preset(false);
    });
}

void BrowserControlsArea::on_size_lock_changed(const Controls::ControlNotificationEventArgs&)
{
    change_fixed_lock([&](PVNLib::LocksInfo& locks) {
        const bool locked = m_side.filter_controls->get_size_lock_control().is_locked();
        if (locks.is_size_locked() == locked)
            return false;
        locks.set_size_locked(locked);
        return true;
    });
}

void BrowserControlsArea::on_variation_lock_changed(const Controls::ControlNotificationEventArgs&)
{
    change_fixed_lock([&](PVNLib::LocksInfo& locks) {
        const bool locked = m_side.filter_controls->get_variation_lock_control().is_locked();
        if (locks.is_variation_locked() == locked)
            return false;
        locks.set_variation_locked(locked);
        return true;
    });
}

void BrowserControlsArea::on_control_lock_changed(const Controls::ControlNotificationEventArgs& arguments)
{
    change_fixed_lock([&](PVNLib::LocksInfo& locks) {
        auto& toggle = *Zelk::checked_cast<Controls::LockedControl>(arguments.sender);
        FilterControls::Row& row = m_side.filter_controls->find_row(&toggle);
        PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
        PVNLib::FilterComponent* document = manager.get_component_manager().get_component(row.m_component->get_name());
        if (dynamic_cast<PVNLib::NonRenderableComponent*>(document) != nullptr)
            throw Zelk::LogicError(L"Non-renderable component cannot be a locked control component.");
        auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(document);
        const bool locked = toggle.is_locked();
        if (row.m_component->is_locked() == locked)
            return false;
        row.m_component->set_locked(locked);
        control.set_locked(locked);
        locks.take_from_components(manager.get_component_manager());
        return true;
    });
}

void BrowserControlsArea::show_filter_locks()
{
    PVNLib::FilterInfo& filter = *m_documents.get_active_document()->get_filter();
    const PVNLib::LocksInfo& locks = filter.get_locks();
    locks.apply_locks(m_documents.get_active_document()->get_rendering_manager()->get_component_manager());
    FilterControls& controls = *m_side.filter_controls;
    if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
        locks.apply_locks(thumbnails->get_component_manager());
    FilterControlsParts::muted(m_side.lighting->m_on_locks_change,
                               [&] { m_side.lighting->set_locks(locks.get_lighting_locks()); });
    controls.apply_locks(locks);
    // What is left to randomize depends on the locks: "Next Variant" follows them at once.
    controls.get_randomize_control().update_buttons();
}

void BrowserControlsArea::on_unlock_all(const Zelk::Events::BaseEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        if (!m_documents.is_render_ready() || m_documents.get_active_document()->get_filter() == nullptr)
            return;
        m_documents.get_active_document()->get_filter()->get_locks().clear_all();
        show_filter_locks();
    });
}

void BrowserControlsArea::on_reset_locks(const Zelk::Events::BaseEventArgs&)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        if (!m_documents.is_render_ready())
            return;
        auto* library = dynamic_cast<PVNLib::LibraryFilterInfo*>(m_documents.get_active_document()->get_filter());
        if (library == nullptr)
            return;
        library->reset_my_settings();
        show_filter_locks();
    });
}

void BrowserControlsArea::on_randomize_preset(const Zelk::Events::BaseEventArgs& arguments)
{
    m_window.count_handled_event();
    BrowserFormParts::run_reporting_failure(m_window.get_form(), [&] {
        const auto& event = *Zelk::checked_cast<ApplyRandomizePresetEventArgs>(&arguments);
        if (event.m_preset != nullptr)
            apply_randomize_preset(*event.m_preset);
    });
}

void BrowserControlsArea::apply_randomize_preset(const PVNLib::PresetState& preset)
{
    check_filter_loaded();
    PVNLib::RenderingManager& manager = *m_documents.get_active_document()->get_rendering_manager();
    FilterControls& controls = *m_side.filter_controls;
    try
    {
        manager.stop_rendering();
        manager.get_rendering_storage().clear_queue();
        manager.set_enabled(false);
        controls.stop_thumbnails();
        apply_randomize_preset_to(manager, preset);
        if (PVNLib::RenderingManager* thumbnails = controls.get_rendering_manager())
            apply_randomize_preset_to(*thumbnails, preset);
    }
    catch (...)
    {
        manager.set_enabled(allow_render_preview(m_window.services()));
        throw;
    }
    update_settings_controls();
    controls.refresh_values(true);
    if (const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&manager.get_component_manager().get_root_map()))
        FilterControlsParts::muted(m_side.lighting->m_on_change, [&] {
            m_side.lighting->set_lighting_settings(root->get_lighting_settings(), false);
        });
    manager.set_enabled(allow_render_preview(m_window.services()));
    m_tabs.restart_after_change();
    m_documents.note_filter_use();
}

void BrowserControlsArea::apply_randomize_preset_to(PVNLib::RenderingContext& context,
                                                    const PVNLib::PresetState& preset)
{
    const PVNLib::LocksInfo& locks = m_documents.get_active_document()->get_filter()->get_locks();
    PVNLib::RootComponent& root = root_of(context);
    root.set_lighting_settings(
        RandomizeLocks::lighting(root.get_lighting_settings(), preset.lighting, locks.get_lighting_locks()));
    PVNLib::RenderingSettings settings = context.get_settings(false);
    // Each context takes the preset's size in the proportion it was made with, on its own picture.
    RandomizeLocks::apply_settings(settings, {preset.size, preset.full_size},
                                   static_cast<std::int32_t>(preset.variation), locks);
    context.set_settings(settings);
    for (const PVNLib::PresetControl& control : preset.controls)
    {
        const std::wstring name = control.component->get_name();
        if (!RandomizeLocks::takes_control(locks, name))
            continue;
        PVNLib::RenderableComponent* target = context.get_component_manager().get_renderable_component(name);
        if (target == nullptr)
            throw Zelk::StateError(L"The filter has no component '" + name + L"'.");
        target->set_property(control.value);
    }
}

} // namespace PVN
