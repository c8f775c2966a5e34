// The renderer's application object: banner, command line, the task loop over the task list and the
// result caches of the output storage.
#pragma once

#include "CmdRenderer/OutputRenderingStorage.h"
#include "CmdRenderer/ResultFolders.h"
#include "CmdRenderer/TasksList.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <map>
#include <memory>
#include <string>

namespace PVNLib
{
class CacheStorage;
class CurvePresetsCache;
class DataExchange;
class FilterInfo;
class MainEnvironmentStorage;
class ResultBitmapCache;
namespace Serialization
{
class DataItem;
}
} // namespace PVNLib

namespace PVN_CmdRenderer
{

class RenderStartEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(RenderStartEvent)
public:
    RenderStartEvent() = default;
    RenderStartEvent(const RenderStartEvent&) : Zelk::OS::Event(), Zelk::Features::NonAssignable() {}
};

template <class Target>
class MethodTaskAdapter : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    using Method = bool (Target::*)(Zelk::OS::Environment& environment);
    MethodTaskAdapter(Target* target, Method method, bool one_shot)
        : m_target(target), m_method(method), m_one_shot(one_shot)
    {
    }
    MethodTaskAdapter(const MethodTaskAdapter& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_target(other.m_target), m_method(other.m_method),
          m_one_shot(other.m_one_shot)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override
    {
        const auto* same = dynamic_cast<const MethodTaskAdapter*>(&other);
        return same != nullptr && same->m_target == m_target && same->m_method == m_method &&
               same->m_one_shot == m_one_shot;
    }
    bool process(Zelk::OS::Environment& environment) override
    {
        const bool result = (m_target->*m_method)(environment);
        if (m_one_shot)
            environment.remove_task(*this);
        return result;
    }
    MethodTaskAdapter* clone() const override { return new MethodTaskAdapter(*this); }

private:
    Target* m_target;
    Method m_method;
    bool m_one_shot;
};

class LocalApplication : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    class CmdRendererImageIDConverter : public PVNLib::DataExchangeStorageBase::ImageIDConverter
    {
    public:
        explicit CmdRendererImageIDConverter(const std::wstring& folder);
        std::wstring convert(const std::wstring& id) override;

    private:
        std::wstring m_folder;
        std::map<std::wstring, std::wstring> m_files;
    };

    LocalApplication();
    ~LocalApplication() override;

    void release() override;
    void dispose() override;

    static LocalApplication& get_instance();
    PVNLib::MainEnvironmentStorage& get_environment_storage();

    void run();
    void process_command_line();
    std::wstring get_usage_text() const;

    // Result caches, one per exported channel.
    void ensure_result_caches(uint64_t mask);
    void update_result_caches();
    PVNLib::ResultBitmapCache& get_result_cache(uint64_t channel_bit);

private:
    bool on_render_start_event(Zelk::OS::Environment& environment, const RenderStartEvent& event);
    bool start_next_task(Zelk::OS::Environment& environment);
    bool stop_environment(Zelk::OS::Environment& environment);
    void stop_task_processing();
    void finish_task();
    void skip_task(const std::wstring& message);
    // Empty when the task's pictures (its result and its source image) can render within the cache storage's
    // limit, the cells beyond it going to the scratch files; otherwise the message that refuses the task before
    // any of them is allocated: the cells the rendering threads hold at once exceed the limit, or the scratch
    // folder has no room for the pictures.
    std::wstring check_picture_memory(const TasksList::Task& task, Zelk::IO::Stream* image);
    // Counts the current task as processed (and completed when it was) and posts the next loop step, once per
    // task.
    void count_task(bool completed);
    // Returns false when the task is skipped.
    bool load_task_inputs(const TasksList::Task& task);
    // Creates the task's rendering manager and output storage, applies the preset and asks for the external
    // images; rendering starts when they are loaded.
    void prepare_render(Zelk::OS::Environment& environment, const TasksList::Task& task);
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(Zelk::OS::Environment& environment,
                                                                       const PVNCommon::RenderingOptions& options);
    bool apply_temporary_files_location(const std::wstring& folder);
    void load_filter(const std::wstring& path);

    void on_loading_exception(const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments);
    void on_render_start(const PVNLib::RenderStartEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void on_preset_images_loading_process(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments);
    void on_preset_images_loading_error(const PVNLib::PresetImagesLoadingErrorEventArgs& arguments);
    void on_preset_images_loading_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void save_results();
    // What the plain save hands the result's writer: the application and the file the picture goes to.
    struct ResultWriter
    {
        LocalApplication* application;
        Zelk::IO::Stream* stream;
    };
    // The writer's callback; `writer` is a ResultWriter.
    static void write_result_image(void* writer, Zelk::Graphics::BitmapBase& bitmap);
    void write_error_log(const std::wstring& message);

    std::wstring m_resources_folder;
    std::wstring m_application_folder;
    std::wstring m_user_data_folder;
    std::wstring m_log_name_prefix;
    std::unique_ptr<Zelk::OS::Environment> m_environment;
    std::unique_ptr<PVNLib::CacheStorage> m_cache_storage;
    std::unique_ptr<CmdRendererImageIDConverter> m_image_id_converter;
    std::unique_ptr<PVNLib::MainEnvironmentStorage> m_environment_storage;
    std::unique_ptr<PVNLib::CurvePresetsCache> m_curve_presets;
    std::unique_ptr<PVNLib::DataExchange> m_data_exchange;
    std::unique_ptr<PVNLib::DataExchangeStorage> m_data_exchange_storage;
    std::unique_ptr<PVNLib::FilterInfo> m_current_filter;
    ResultCacheList m_result_caches;
    std::unique_ptr<OutputRenderingStorage> m_output_storage;
    // The folders the current task made for its result.
    ResultFolders m_result_folders;
    std::unique_ptr<PVNLib::RenderingManager> m_rendering_manager;
    std::unique_ptr<TasksList> m_tasks_list;
    std::wstring m_task_file_path;
    const TasksList::Task* m_current_task = nullptr;
    double m_start_time = 0.0;
    uint32_t m_last_percentage = 0;
    std::wstring m_last_external_image;
    uint32_t m_completed_tasks = 0;
    uint32_t m_processed_tasks = 0;
    // The current task has been counted (completed, failed or skipped) and the next step is posted; events
    // of its render that arrive later change nothing.
    bool m_task_counted = false;
    PVNCommon::Options m_options;
};

} // namespace PVN_CmdRenderer
