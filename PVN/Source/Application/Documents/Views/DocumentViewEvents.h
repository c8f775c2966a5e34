// The argument records of a document view's events.
#pragma once

#include "Zelk_Core/Events.h"

#include <cstdint>

namespace PVNLib
{
class RenderingManager;
struct PresetImagesLoadingCompleteEventArgs;
}

namespace PVN
{

class Document;
class DocumentView;

class DocumentViewEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
{
public:
    DocumentViewEventArgs(DocumentView* view, Document* document) : view(view), document(document) {}
    DocumentView* view;
    Document* document;
};

class DocumentViewProgressEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
{
public:
    DocumentViewProgressEventArgs(DocumentView* view, PVNLib::RenderingManager* manager, std::int32_t percent,
                                  bool finished)
        : view(view), manager(manager), percent(percent), finished(finished)
    {
    }
    DocumentView* view;
    PVNLib::RenderingManager* manager;
    std::int32_t percent;
    bool finished;
};

class DocumentViewPresetImagesLoadingCompleteEventArgs : public Zelk::Events::BaseEventArgs,
                                                         public Zelk::Features::NonCopyable
{
public:
    DocumentViewPresetImagesLoadingCompleteEventArgs(DocumentView* view, PVNLib::RenderingManager* manager,
                                                     const PVNLib::PresetImagesLoadingCompleteEventArgs* arguments)
        : view(view), manager(manager), arguments(arguments)
    {
    }
    DocumentView* view;
    PVNLib::RenderingManager* manager;
    const PVNLib::PresetImagesLoadingCompleteEventArgs* arguments;
};

} // namespace PVN
