// The record of a document's notifications; the receiver knows the document from its subscription.
#pragma once

#include "Zelk_Core/Events.h"

namespace PVN
{

class DocumentNotifyEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonCopyable
{
public:
    DocumentNotifyEventArgs() = default;
};

} // namespace PVN
