// The rendering settings the undoable setting actions change: size, variation, seamless tiling,
// anti-aliasing, jitter and the export channels. Each reaches the preview, the workspace's thumbnails, the
// filter controls and the component settings in that order; a copy that holds the value already is left alone.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Editor/EditorStateRules.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/ApplicationResources.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

using Change = std::function<bool(PVNLib::RenderingSettings&)>;

// Applies the change to a copy's requested settings; true when they changed and were stored.
bool store_changed(PVNLib::RenderingManager& manager, const Change& change, const std::function<void()>& before_store)
{
    PVNLib::RenderingSettings settings = manager.get_settings(false);
    if (!change(settings))
        return false;
    if (before_store)
        before_store();
    manager.set_settings(settings);
    return true;
}

} // namespace

bool FilterEditorForm::preview_settings_step(const std::function<bool(PVNLib::RenderingSettings&)>& change,
                                             bool restart, const std::function<void()>& after_store)
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        return false;
    // The context takes new settings only while it does not render.
    const bool rendering = m_preview_manager->has_rendering_storage();
    if (!store_changed(*m_preview_manager, change, [&] {
            if (rendering)
                m_preview_manager->stop_rendering();
        }))
        return false;
    if (after_store)
        after_store();
    if (rendering && m_allow_rendering_counter == 0)
    {
        if (restart)
            m_preview_manager->restart_rendering();
        else
            m_preview_area.start_preview();
    }
    return true;
}

void FilterEditorForm::other_settings_steps(const std::function<bool(PVNLib::RenderingSettings&)>& change,
                                            bool with_panels)
{
    if (m_thumbnails_manager && m_thumbnails_manager->has_filter() && store_changed(*m_thumbnails_manager, change, [&] {
            if (m_thumbnails_manager->has_rendering_storage())
                m_thumbnails_manager->stop_rendering();
        }))
        m_preview_area.refresh_thumbnails(1);
    if (!with_panels)
        return;
    if (m_filter_controls && m_filter_controls->has_rendering_manager() &&
        m_filter_controls->get_rendering_manager()->has_filter() &&
        store_changed(*m_filter_controls->get_rendering_manager(), change,
                      [&] { m_filter_controls->stop_thumbnails(); }))
        m_filter_controls->request_thumbnails(true);
    if (settings_copy() && settings_copy()->has_filter() && store_changed(*settings_copy(), change, [&] {
            if (settings_copy()->has_rendering_storage())
                settings_copy()->stop_rendering();
        }))
        restart_settings_pictures();
}

void FilterEditorForm::set_output_type(std::uint32_t kind)
{
    if (!m_preview_manager)
        return;
    // The context refuses a kind above 2; a diagnostic picture is fetched opaque.
    m_preview_manager->set_output_type(kind);
    if (m_controls.preview != nullptr)
        m_controls.preview->set_fetch_mode(diagnostics_fetch_mode(kind));
    check_menu_item(FilterEditorMenuIds::DIAGNOSTICS_OFF + kind);
}

void FilterEditorForm::set_global_size(double size)
{
    // The relative sizes below divide by it: a size of 0 is refused, and so is a size that is no finite number
    // (it would give every copy a size that is none). A negative size is left to the renderings.
    if (size == 0 || !std::isfinite(size))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid size value %g.", size));
    if (!m_preview_manager || !m_preview_manager->has_filter())
        return;
    if (preview_settings_step(
            [size](PVNLib::RenderingSettings& settings) {
                if (settings.size == size)
                    return false;
                settings.size = size;
                return true;
            },
            true, [this] { m_preview_area.update_preview_tiling(); }))
        refresh_randomize(false);
    // The other copies render at their own output sizes: each keeps the preview's size relative to its shorter
    // side.
    std::int32_t width = 0;
    std::int32_t height = 0;
    m_resources.get_data_exchange().get_working_image_size(width, height);
    const double sampling = m_preview_manager->get_settings(false).sampling_rate;
    const double relative = std::min(width, height) / size * sampling;
    if (!std::isfinite(relative) || relative == 0)
        return;
    other_settings_steps(
        [relative](PVNLib::RenderingSettings& settings) {
            const double own =
                std::min(settings.output_width, settings.output_height) * settings.sampling_rate / relative;
            if (!std::isfinite(own) || own == 0 || settings.size == own)
                return false;
            settings.size = own;
            return true;
        },
        true);
    refresh_size_control();
}

double FilterEditorForm::get_full_size() const
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        return 0;
    const PVNLib::RenderingSettings settings = m_preview_manager->get_settings(false);
    return std::min(settings.output_width, settings.output_height) * settings.sampling_rate;
}

void FilterEditorForm::set_random_variation(std::int32_t variation)
{
    // The Settings page shows the variation at once, also while the refresh of its controls waits for the update
    // lock; the control's own notification stays silent.
    if (m_filter_controls && m_filter_controls->has_rendering_manager())
    {
        Controls::ValueControl& control = m_filter_controls->get_variation_control();
        FilterControlsParts::muted(control.change_event,
                                   [&] { control.set_value(static_cast<std::uint32_t>(std::max(variation, 0))); });
    }
    const auto change = [variation](PVNLib::RenderingSettings& settings) {
        if (settings.variation == variation)
            return false;
        settings.variation = variation;
        return true;
    };
    if (preview_settings_step(change, true))
        refresh_randomize(false);
    other_settings_steps(change, true);
}

void FilterEditorForm::set_seamless(bool seamless, double size)
{
    // As for the global size: 0 and sizes that are no finite number are refused before they reach a copy; a
    // negative size is left to the renderings.
    if (size == 0 || !std::isfinite(size))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid size value %g.", size));
    const double size_before =
        m_preview_manager && m_preview_manager->has_filter() ? m_preview_manager->get_settings(true).size : size;
    if (preview_settings_step(
            [&](PVNLib::RenderingSettings& settings) {
                if (settings.seamless == seamless)
                    return false;
                settings.seamless = seamless;
                settings.size = size;
                return true;
            },
            true))
    {
        refresh_settings_controls();
        if (m_preview_manager->get_settings(true).size != size_before)
            refresh_randomize(false);
    }
    other_settings_steps(
        [seamless](PVNLib::RenderingSettings& settings) {
            if (settings.seamless == seamless)
                return false;
            settings.seamless = seamless;
            return true;
        },
        true);
}

void FilterEditorForm::set_supersampling(std::int32_t level, bool all_pixels, bool clip_hdr)
{
    // Level 1 has no menu item but stored filters hold it: undoing back to it must work.
    if (level < 0 || static_cast<std::uint32_t>(level) > PVNLib::RenderingSettings::MAX_SUPERSAMPLING_KERNEL)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected supersampling kernel %i.", static_cast<int>(level)));
    const auto change = [&](PVNLib::RenderingSettings& settings) {
        if (settings.supersampling_kernel == static_cast<std::uint32_t>(level) &&
            settings.full_antialiasing == all_pixels && settings.clip_hdr_for_result == clip_hdr)
            return false;
        settings.supersampling_kernel = static_cast<std::uint32_t>(level);
        settings.full_antialiasing = all_pixels;
        settings.clip_hdr_for_result = clip_hdr;
        return true;
    };
    if (preview_settings_step(change, false, [&] {
            if (m_preview_storage)
                m_preview_storage->set_pass_count(editor_progressive_passes(
                    m_services.get_options().get_progressive_passes(), level, m_preview_manager->get_output_type()));
        }))
        refresh_settings_controls();
    other_settings_steps(change, false);
}

void FilterEditorForm::set_jitter(double jitter)
{
    if (!std::isfinite(jitter) || jitter < 0 || jitter > 1)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid jitter amount %g.", jitter));
    const auto change = [jitter](PVNLib::RenderingSettings& settings) {
        if (settings.jitter_amount == jitter)
            return false;
        settings.jitter_amount = jitter;
        return true;
    };
    if (preview_settings_step(change, false))
        refresh_settings_controls();
    other_settings_steps(change, false);
}

void FilterEditorForm::set_export_channels_settings(std::int32_t type, std::int32_t set, std::int32_t variant)
{
    if (!m_preview_manager || !m_preview_manager->has_filter())
        return;
    PVNLib::RenderingSettings settings = m_preview_manager->get_settings(true);
    PVNLib::RenderingSettings::ChannelsSettings channels;
    channels.type = type;
    channels.set = set;
    channels.variant = variant;
    channels.validate();
    if (settings.channels == channels)
        return;
    // Nothing restarts: the channel change shows the channels itself.
    PVNLib::RenderingSettings requested = m_preview_manager->get_settings(false);
    requested.channels = channels;
    m_preview_manager->set_settings(requested);
    m_channels_settings = channels;
}

} // namespace PVN
