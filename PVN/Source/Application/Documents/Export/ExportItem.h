// One file of an export run: a document's result of one export channel, in the item's own file format, named
// from the shared prefix, separator and suffix around the tab name and the channel's suffix.
#pragma once

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>

namespace PVN
{

class Document;

class ExportItem : public Zelk::Object, public virtual Zelk::Features::NonAssignable
{
public:
    ExportItem(Document* document, std::uint64_t channel,
               const PVNLib::ExportRenderingInfo::ExportChannelInfo& channel_info);
    ~ExportItem() override;

    void release() override;
    void dispose() override;

    // Raised with the item as sender when a text of its file name changes.
    PVNLib::UIEvent on_changed;

    Document* get_document() const { return m_document; }
    std::uint64_t get_channel() const { return m_channel; }
    const PVNLib::ExportRenderingInfo::ExportChannelInfo& get_channel_info() const { return m_channel_info; }
    PVNCommon::FileFormatOptions& get_file_format_options() { return m_file_format_options; }
    const PVNCommon::FileFormatOptions& get_file_format_options() const { return m_file_format_options; }

    bool is_listed() const { return m_listed; }
    void set_listed(bool listed) { m_listed = listed; }
    bool is_checked() const { return m_checked; }
    void set_checked(bool checked) { m_checked = checked; }
    const std::wstring& get_prefix() const { return m_prefix; }
    void set_prefix(const std::wstring& text) { set_text(m_prefix, text); }
    const std::wstring& get_separator() const { return m_separator; }
    void set_separator(const std::wstring& text) { set_text(m_separator, text); }
    const std::wstring& get_channel_suffix() const { return m_channel_suffix; }
    void set_channel_suffix(const std::wstring& text) { set_text(m_channel_suffix, text); }
    const std::wstring& get_suffix() const { return m_suffix; }
    void set_suffix(const std::wstring& text) { set_text(m_suffix, text); }

    // Prefix, tab name, separator, channel suffix, suffix, "." and the format in lower case. A "/", a NUL or
    // another control character (from a tab or artboard name of a project file, or typed) becomes "_", so that
    // the name is one file name.
    std::wstring get_file_name() const;
    // The tab name: the artboard's when the document shows one, else the document's own.
    std::wstring get_tab_name() const;
    bool loses_alpha() const;
    bool loses_hdr() const;
    // The rows of the document's full-resolution source image.
    std::int64_t get_rows() const;

private:
    void set_text(std::wstring& field, const std::wstring& text);

    Document* m_document;
    std::uint64_t m_channel;
    PVNLib::ExportRenderingInfo::ExportChannelInfo m_channel_info;
    // Its getter of the default format's options is not constant, though it changes nothing.
    mutable PVNCommon::FileFormatOptions m_file_format_options;
    bool m_listed = false;
    bool m_checked = true;
    std::wstring m_prefix;
    std::wstring m_separator;
    std::wstring m_channel_suffix;
    std::wstring m_suffix;
};

} // namespace PVN
