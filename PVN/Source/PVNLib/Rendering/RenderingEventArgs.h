// The argument records of the rendering manager's user-interface events.
#pragma once

#include "PVNLib/Graph/RenderResult.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace PVNLib
{

class RenderingManager;

struct RenderStartEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit RenderStartEventArgs(RenderingManager* manager) : manager(manager) {}
    RenderingManager* manager;
};

struct RenderStopEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    explicit RenderStopEventArgs(RenderingManager* manager) : manager(manager) {}
    RenderingManager* manager;
};

struct RenderCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    RenderCompleteEventArgs(RenderingManager* manager, const RenderingStorage::QueueItem& item, RenderResult result)
        : manager(manager), item(item), result(result)
    {
    }
    RenderingManager* manager;
    RenderingStorage::QueueItem item;
    RenderResult result;
};

struct RenderExceptionEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    RenderExceptionEventArgs(const Zelk::Exception& exception, const RenderingStorage::QueueItem& item)
        : exception(exception), item(item)
    {
    }
    // Valid during the call only.
    const Zelk::Exception& exception;
    RenderingStorage::QueueItem item;
};

struct PresetImagesLoadingProcessEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    PresetImagesLoadingProcessEventArgs(RenderingManager* manager, const std::wstring& image_id,
                                        const std::wstring& image_file, int32_t done, int32_t total)
        : manager(manager), image_id(image_id), image_file(image_file), done(done), total(total)
    {
    }
    RenderingManager* manager;
    std::wstring image_id;
    std::wstring image_file;
    int32_t done;
    int32_t total;
};

struct PresetImagesLoadingErrorEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    PresetImagesLoadingErrorEventArgs(RenderingManager* manager, const std::wstring& image_id,
                                      const std::wstring& image_file)
        : manager(manager), image_id(image_id), image_file(image_file)
    {
    }
    RenderingManager* manager;
    std::wstring image_id;
    std::wstring image_file;
};

struct PresetImagesLoadingLimitationEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    PresetImagesLoadingLimitationEventArgs(RenderingManager* manager, int32_t code, const std::wstring& image_id,
                                           const std::wstring& image_file)
        : manager(manager), code(code), image_id(image_id), image_file(image_file)
    {
    }
    RenderingManager* manager;
    int32_t code;
    std::wstring image_id;
    std::wstring image_file;
};

struct PresetImagesLoadingCompleteEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
    PresetImagesLoadingCompleteEventArgs(RenderingManager* manager, const std::map<std::wstring, std::wstring>& images,
                                         const std::set<std::wstring>& failed_paths = {})
        : manager(manager), images(images), failed_paths(failed_paths)
    {
    }
    RenderingManager* manager;
    // The loaded image ids with their files.
    std::map<std::wstring, std::wstring> images;
    // The paths of the images that failed to load, ordered by path.
    std::set<std::wstring> failed_paths;
};

} // namespace PVNLib
