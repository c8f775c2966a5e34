#include "Application/Browser/ArtboardFilterSource.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Artboard.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

// The thumbnail state that draws no state mark over the picture.
constexpr std::int32_t NO_STATE_MARK = 15;

} // namespace

Controls::ProjectFilterSource::FilterTexts ArtboardFilterSource::get_filter(const void* artboard)
{
    FilterTexts texts;
    PVNLib::FilterInfo* filter = artboard != nullptr ? static_cast<const Artboard*>(artboard)->get_filter() : nullptr;
    if (filter == nullptr)
        return texts;
    texts.has_filter = true;
    texts.name = filter->get_name();
    texts.author = filter->get_author();
    // The author comes with the file; what is known stays shown when it cannot be read.
    try
    {
        PVNLib::ensure_filter_loaded(*filter);
    }
    catch (const Zelk::Exception&)
    {
        texts.readable = false;
        return texts;
    }
    texts.name = filter->get_name();
    texts.author = filter->get_author();
    return texts;
}

bool ArtboardFilterSource::draw_thumbnail(const void* artboard, Zelk::GraphicsContext& context,
                                          const Zelk::Graphics::Rect& rect)
{
    PVNLib::FilterInfo* filter = artboard != nullptr ? static_cast<const Artboard*>(artboard)->get_filter() : nullptr;
    if (filter == nullptr)
        return false;
    const PVNLib::FilterBinaryCache::Picture* picture = m_visual.get_filter_storage().get_filter_thumbnail(*filter);
    if (picture == nullptr)
        return false;
    m_visual.draw_filter_thumbnail(NO_STATE_MARK, picture, context, static_cast<double>(rect.left),
                                   static_cast<double>(rect.top));
    return true;
}

void ArtboardFilterSource::draw_placeholder(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect)
{
    m_visual.draw_filter_thumbnail(NO_STATE_MARK, nullptr, context, static_cast<double>(rect.left),
                                   static_cast<double>(rect.top));
}

Zelk::NativeFont* ArtboardFilterSource::get_text_font(bool small)
{
    constexpr double UNSCALED = 1;
    return small ? &m_visual.get_small_font(UNSCALED) : &m_visual.get_font(false, UNSCALED);
}

} // namespace PVN
