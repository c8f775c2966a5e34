#include "Application/Documents/Export/ExportItem.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/ObjectNotificationEventArgs.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"

#include <algorithm>

namespace PVN
{

ExportItem::ExportItem(Document* document, std::uint64_t channel,
                       const PVNLib::ExportRenderingInfo::ExportChannelInfo& channel_info)
    : m_document(document), m_channel(channel), m_channel_info(channel_info)
{
}

ExportItem::~ExportItem()
{
    prepare_destruction();
}

void ExportItem::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { m_file_format_options.release(); });
    on_changed.subscribe(nullptr);
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ExportItem::dispose()
{
    on_changed.subscribe(nullptr);
}

void ExportItem::set_text(std::wstring& field, const std::wstring& text)
{
    if (text == field)
        return;
    field = text;
    ObjectNotificationEventArgs arguments(this);
    on_changed.raise(arguments);
}

std::wstring ExportItem::get_tab_name() const
{
    return m_document != nullptr ? m_document->get_display_name() : std::wstring();
}

std::wstring ExportItem::get_file_name() const
{
    std::wstring name = m_prefix + get_tab_name() + m_separator + m_channel_suffix + m_suffix + L"." +
                        m_file_format_options.get_default_format(true);
    std::replace_if(
        name.begin(), name.end(), [](wchar_t c) { return c == L'/' || c < 32 || c == 127; }, L'_');
    return name;
}

bool ExportItem::loses_alpha() const
{
    return m_channel_info.AlphaWarning && !m_file_format_options.get_default_format_options().supports_alpha();
}

bool ExportItem::loses_hdr() const
{
    return m_channel_info.HDRWarning && !m_file_format_options.get_default_format_options().supports_hdr();
}

std::int64_t ExportItem::get_rows() const
{
    return m_document->get_data_exchange()->get_image_cache()->get_wrap_size().height;
}

} // namespace PVN
