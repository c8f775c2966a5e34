// Posted by a long file operation of the main window to itself, so that its progress window opens from the event
// loop and not from inside a progress handler.
#pragma once

#include "Zelk_Core/Environment.h"

namespace PVN
{

class FileProcessingFormShowEvent : public Zelk::OS::Event, public Zelk::Features::NonAssignable
{
    ZELK_DECLARE_EVENT(FileProcessingFormShowEvent)
public:
    explicit FileProcessingFormShowEvent(const void* operation) : m_operation(operation) {}
    FileProcessingFormShowEvent(const FileProcessingFormShowEvent& other)
        : Zelk::OS::Event(), Zelk::Features::NonAssignable(), m_operation(other.m_operation)
    {
    }

    // The operation that asks for its window.
    const void* m_operation;
};

} // namespace PVN
