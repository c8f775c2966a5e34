// The parameters and sub-items of a schema item that many schemas declare alike (a component class's item in
// the filter, defaults and curve presets schemas, at the top level and inside groups): built once, by the
// class's function, the first time any of them is read, and shared by every item that refers to it. A program
// that reads a filter of three classes builds the items of those three only.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace PVNLib::Serialization
{

class Schema;

class SharedSchemaContent
{
public:
    using Builder = void (*)(Schema& item);

    explicit SharedSchemaContent(Builder build);
    ~SharedSchemaContent();

    SharedSchemaContent(const SharedSchemaContent&) = delete;
    SharedSchemaContent& operator=(const SharedSchemaContent&) = delete;

    // The built content, made on the first call into an item shaped like `shape` (its name, mode and flags,
    // which the builder may read). Safe from several threads; a builder that throws leaves nothing built, and
    // the next read builds again.
    const Schema& get(const Schema& shape) const;

private:
    Builder m_build;
    mutable std::once_flag m_once;
    mutable std::unique_ptr<Schema> m_content;
};

} // namespace PVNLib::Serialization
