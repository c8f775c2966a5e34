// The common base of the filters and categories that the browser's trees list.
#pragma once

#include "Zelk_Core/Object.h"

#include <string>

namespace PVNLib
{

class FilterCategoryItem : public virtual Zelk::Mixins::TypeConvertible
{
public:
    ~FilterCategoryItem() override = default;

    virtual std::wstring get_path() const = 0;
    virtual std::wstring get_name() const = 0;
    virtual std::wstring get_location() const = 0;
    virtual bool is_removable() const { return true; }
};

} // namespace PVNLib
