/*
 * Builds a schema item's content on the first read and returns the same object to every later
 * caller, so the shape that counts is the one passed by the call that ran the builder.
 */
#include "PVNLib/Core/SharedSchemaContent.h"

#include "PVNLib/Core/Serialization.h"

namespace PVNLib::Serialization
{

SharedSchemaContent::SharedSchemaContent(Builder build) : m_build(build)
{
}

SharedSchemaContent::~SharedSchemaContent() = default;

const Schema& SharedSchemaContent::get(const Schema& shape) const
{
    std::call_once(m_once, [&] {
        auto content = std::make_unique<Schema>(shape.get_name(), shape.get_mode(), shape.get_item_flags(),
                                                shape.is_class_definition());
        m_build(*content);
        m_content = std::move(content);
    });
    return *m_content;
}

} // namespace PVNLib::Serialization
