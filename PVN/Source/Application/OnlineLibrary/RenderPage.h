// The wizard's page that renders, one after another, the nine images the online library receives with a
// submitted filter: presets and randomized variations of them at 512 x 512 over the default standard image,
// and for the first image every non-constant surface channel as well. The images are kept as JPEG files in
// memory for the ready page. Leaving the page stops the rendering; coming back renders the interrupted image
// again from its first block.
#pragma once

#include "Application/Documents/Model/ResultCacheList.h"
#include "Application/OnlineLibrary/RenderPageRules.h"
#include "Application/OnlineLibrary/WizardPage.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class FilterPreview;
class Panel;
class ProgressBar;
class ScriptBasedControl;
} // namespace Controls

namespace PVNLib
{
class DataExchange;
class DataExchangeMap;
class FilterInfo;
class RenderingManager;
struct PresetImagesLoadingCompleteEventArgs;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class RenderNextImageEvent;
class SubmitRenderingStorage;

class RenderPage : public WizardPage
{
public:
    static constexpr std::int32_t IMAGE_SIZE = 512;

    explicit RenderPage(FilterSubmitForm& form);
    ~RenderPage() override;
    void release() override;
    void dispose() override { release(); }

    void create() override;
    void on_first_show() override { m_restart_pending = true; }
    void activate() override;
    void back() override;
    void next() override;
    void query_close(bool& may_close) override;

    // -1 before the first image, 0 to 8 while image i renders, 9 once all are done.
    std::int32_t get_current_image() const { return m_current_image; }
    std::int32_t get_rendered_count() const { return m_rendered_count; }
    // The encoded images by slot, sent by the ready page; a slot never rendered stays empty.
    const std::vector<std::vector<std::uint8_t>>& get_images() const { return m_images; }
    const std::vector<SubmissionImage>& get_schedule() const { return m_schedule; }
    std::uint64_t get_channels_to_render() const { return m_channels_to_render; }
    Controls::ScriptBasedControl& get_done_text() const { return *m_done_text; }
    Controls::ProgressBar& get_progress_bar() const { return *m_progress_bar; }

    bool on_render_next_image(Zelk::OS::Environment& environment, const RenderNextImageEvent& event);
    // Fills the channels rendered for the first image (the colour and every surface channel that is not constant)
    // and answers the number of images rendered.
    std::int32_t real_image_count_to_render();

private:
    void load_standard_images();
    void create_controls();
    // Loads a copy of the filter into the page's own rendering manager; a filter that has no presets to render
    // is not loaded, and the page tells why when it is shown.
    void prepare_rendering();
    void advance();
    void prepare_image(std::int32_t index);
    void update_title();
    void request_images();
    void store_channel_image(std::uint64_t channel);
    // Stores the finished image's channels and starts the next image.
    void store_and_go_on();
    // Stops the manager and makes the interrupted image render again from its first block.
    void interrupt();
    PVNLib::DataExchange& default_exchange() const;

    void on_preset_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);

    Controls::Panel* m_preview_panel = nullptr;
    Controls::FilterPreview* m_preview = nullptr;
    Controls::ProgressBar* m_progress_bar = nullptr;
    Controls::ScriptBasedControl* m_done_text = nullptr;
    std::unique_ptr<PVNLib::DataExchangeMap> m_images_map;
    ResultCacheList m_channel_caches;
    // The page renders its own copy: the wizard's information may be replaced by an edit.
    std::unique_ptr<PVNLib::FilterInfo> m_filter;
    std::unique_ptr<SubmitRenderingStorage> m_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_manager;
    PVNLib::RenderingSettings::ChannelsSettings m_channels_settings;
    std::vector<SubmissionImage> m_schedule;
    std::wstring m_refusal;
    bool m_handler_registered = false;
    bool m_restart_pending = true;
    bool m_error_reported = false;
    std::int32_t m_total_images = 0;
    std::int32_t m_rendered_count = 0;
    std::int32_t m_current_image = -1;
    std::uint64_t m_channels_to_render = 0;
    std::vector<std::vector<std::uint8_t>> m_images;
};

} // namespace PVN
