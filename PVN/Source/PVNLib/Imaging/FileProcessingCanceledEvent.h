// Posted by file-processing work that stopped because the user cancelled it.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVNLib
{

class FileProcessingCanceledEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(FileProcessingCanceledEvent)
public:
    FileProcessingCanceledEvent() = default;
    FileProcessingCanceledEvent(const FileProcessingCanceledEvent&) : Zelk::OS::Event() {}
};

} // namespace PVNLib
