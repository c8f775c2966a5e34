// Small pictures of the curve presets, rendered on demand on one worker of a rendering manager of its own
// and kept in the curve presets cache under the preset's key for the rest of the process. The views that
// show the presets hear about every finished thumbnail.
#pragma once

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace PVNLib
{
class CacheStorage;
class CurvePresetsCache;
class EnvironmentStorage;
class RenderingManager;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class CurvePresetsThumbnailsRenderingStorage;

class CurvePresetsRenderer : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // What shows the presets: hears about every finished thumbnail.
    class View
    {
    public:
        virtual ~View() = default;
        virtual void on_thumbnail_ready(const std::wstring& key) = 0;
        // The view as the renderer's messages name it.
        virtual std::wstring describe_view() const = 0;
    };

    // Side of a thumbnail in pixels.
    static constexpr std::int32_t THUMBNAIL_SIZE = 56;

    // One rendered sample as a thumbnail level: scaled by 255 and rounded half to even, clamped to 0..255,
    // NaN as 0.
    static std::uint8_t to_thumbnail_sample(float value);

    // Results come back through the environment; the manager renders the presets document of the cache.
    CurvePresetsRenderer(PVNLib::CacheStorage* cache_storage, Zelk::OS::Environment* environment,
                         PVNLib::EnvironmentStorage* environment_storage, PVNLib::CurvePresetsCache& cache,
                         double gamma);
    ~CurvePresetsRenderer() override;

    // Stops the rendering, gives back the preset components and frees the manager and the storage; the
    // first failure is rethrown after every step ran.
    void release() override;
    void dispose() override;

    // Makes sure a thumbnail of the preset will be in the cache: queued unless cached or already queued.
    void request_thumbnail(const std::wstring& key);
    // StateError "Control %ls is already attached to curve presets renderer." for an attached view.
    void attach_control(View* view);
    void detach_control(View* view);

    PVNLib::CurvePresetsCache& get_cache() { return m_cache; }
    PVNLib::RenderingManager* get_rendering_manager() { return m_manager.get(); }
    CurvePresetsThumbnailsRenderingStorage* get_storage() { return m_storage.get(); }

private:
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void detach_component_manager();

    PVNLib::CurvePresetsCache& m_cache;
    PVNLib::DataExchange m_data_exchange;
    std::unique_ptr<CurvePresetsThumbnailsRenderingStorage> m_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_manager;
    std::set<View*> m_views;
};

} // namespace PVN
