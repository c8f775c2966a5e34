// Presets: one stored setting of a filter and its settings record.
#include "PVNLib/Filters/Preset.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Graph/RootComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using namespace Serialization;

namespace
{

// Marks a channel field as not given. Stored as unsigned it becomes 4294967295, and reading casts
// that back to -1, so an unset field survives a save and a load.
constexpr int32_t UNSET_CHANNEL = -1;
constexpr uint32_t MAX_JITTERING_LEVEL = 5;

RenderingSettings::ChannelsSettings make_unset_channels()
{
    RenderingSettings::ChannelsSettings channels;
    channels.type = UNSET_CHANNEL;
    channels.set = UNSET_CHANNEL;
    channels.variant = UNSET_CHANNEL;
    return channels;
}

int32_t read_channel_field(const DataItem& item, const wchar_t* name)
{
    return item.has_parameter(name) ? static_cast<int32_t>(item.get_parameter(name).get_unsigned()) : UNSET_CHANNEL;
}

void add_unsigned(DataItem& item, const wchar_t* name, uint32_t value)
{
    item.add_parameter(TYPE_UNSIGNED, name).set_unsigned(value);
}

void add_boolean(DataItem& item, const wchar_t* name, bool value)
{
    item.add_parameter(TYPE_BOOLEAN, name).set_boolean(value);
}

// Copies the text piece by piece and goes on searching behind each match, so a replacement is not
// searched again. The pattern must not be empty, as it would match at the same place for ever.
std::wstring replace_all(const std::wstring& text, const std::wstring& pattern, const std::wstring& replacement)
{
    std::wstring result;
    std::size_t start = 0;
    for (std::size_t found = text.find(pattern); found != std::wstring::npos; found = text.find(pattern, start))
    {
        result.append(text, start, found - start);
        result += replacement;
        start = found + pattern.size();
    }
    result.append(text, start, std::wstring::npos);
    return result;
}

// Files hold line breaks as "[br]"; memory holds CR LF.
std::wstring notes_from_file(const std::wstring& text)
{
    return replace_all(text, L"[br]", L"\r\n");
}

// CR LF pairs are replaced first so that each gives a single mark; the loop then turns a lone CR
// or LF into one as well. The text a, CR LF, b, LF, c becomes "a[br]b[br]c".
std::wstring notes_to_file(const std::wstring& notes)
{
    std::wstring text = replace_all(notes, L"\r\n", L"[br]");
    std::wstring result;
    for (wchar_t c : text)
    {
        if (c == L'\r' || c == L'\n')
            result += L"[br]";
        else
            result += c;
    }
    return result;
}

[[noreturn]] void raise_invalid_preview_image(const std::wstring& id)
{
    throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid preview image id = '%ls'", id.c_str()));
}

} // namespace

// ---- PresetSettings ----

PresetSettings::PresetSettings() : m_channels(make_unset_channels())
{
}

// Parameters that a file may lack get a default: unset for a channel field, false for
// clip_hdr_for_result and 0 for jittering_sampling. The rest are fetched without a test for
// presence.
PresetSettings::PresetSettings(const DataItem& item)
{
    m_size_factor = item.get_parameter(L"size_factor").get_real();
    // The render size is divided by the factor: only a finite, non-negative one is taken (0 means size 1).
    if (!std::isfinite(m_size_factor) || m_size_factor < 0.0)
        throw Zelk::RuntimeError(L"Invalid preset size factor.");
    m_variation = item.get_parameter(L"variation").get_unsigned();
    m_seamless = item.get_parameter(L"seamless").get_boolean();
    m_antialiasing = item.get_parameter(L"antialiasing").get_unsigned();
    m_channels.type = read_channel_field(item, L"channels_type");
    m_channels.set = read_channel_field(item, L"channels_set");
    m_channels.variant = read_channel_field(item, L"channels_variant");
    m_map_type = item.get_parameter(L"map_type").get_unsigned();
    m_edges_only = item.get_parameter(L"edges_only").get_boolean();
    m_clip_hdr_for_result =
        item.has_parameter(L"clip_hdr_for_result") && item.get_parameter(L"clip_hdr_for_result").get_boolean();
    uint32_t level =
        item.has_parameter(L"jittering_sampling") ? item.get_parameter(L"jittering_sampling").get_unsigned() : 0;
    // Levels 0 to 5 map to 0.0 to 1.0, so level 3 gives 0.6. A higher level counts as no
    // jittering, not as the maximum.
    if (level > MAX_JITTERING_LEVEL)
        level = 0;
    m_jittering = level / static_cast<double>(MAX_JITTERING_LEVEL);
}

void PresetSettings::store(DataItem& item) const
{
    item.add_parameter(TYPE_REAL, L"size_factor").set_real(m_size_factor);
    add_unsigned(item, L"variation", m_variation);
    add_boolean(item, L"seamless", m_seamless);
    add_unsigned(item, L"antialiasing", m_antialiasing);
    add_boolean(item, L"edges_only", m_edges_only);
    add_boolean(item, L"clip_hdr_for_result", m_clip_hdr_for_result);
    // Turns the amount back into a level, 0.6 into 3. The cast drops any fraction, so 0.5 becomes
    // level 2.
    add_unsigned(item, L"jittering_sampling", static_cast<uint32_t>(m_jittering * MAX_JITTERING_LEVEL));
    add_unsigned(item, L"channels_type", static_cast<uint32_t>(m_channels.type));
    add_unsigned(item, L"channels_set", static_cast<uint32_t>(m_channels.set));
    add_unsigned(item, L"channels_variant", static_cast<uint32_t>(m_channels.variant));
    add_unsigned(item, L"map_type", m_map_type);
    // The constructor that reads these settings does not look at the units.
    item.add_parameter(TYPE_ID, L"units").set_id(L"pixels");
}

// The three fields count as one choice: with a single one unset, apply_to leaves the channels of
// the rendering settings alone.
bool PresetSettings::has_all_channels() const
{
    return m_channels.type != UNSET_CHANNEL && m_channels.set != UNSET_CHANNEL && m_channels.variant != UNSET_CHANNEL;
}

// Turns the factor into a size in proportion to the shorter output side. With an output of 800 by
// 600, a sampling rate of 2 and a factor of 3, the size is 600 * 2 / 3 = 400. The output
// dimensions and the sampling rate must therefore be set before this call.
void PresetSettings::apply_to(RenderingSettings& settings) const
{
    if (m_size_factor == 0.0)
        settings.size = 1.0;
    else
        settings.size =
            std::min(settings.output_width, settings.output_height) * settings.sampling_rate / m_size_factor;
    settings.variation = static_cast<int32_t>(m_variation);
    settings.seamless = m_seamless;
    settings.supersampling_kernel = m_antialiasing;
    settings.full_antialiasing = !m_edges_only;
    settings.clip_hdr_for_result = m_clip_hdr_for_result;
    settings.jitter_amount = m_jittering;
    if (has_all_channels())
        settings.channels = m_channels;
}

// The inverse of apply_to: 600 / (400 / 2) gives back the factor 3. The map type is part of
// neither direction and keeps its value here.
void PresetSettings::from_rendering_settings(const RenderingSettings& settings)
{
    // Computed into a local and checked before any member is assigned, so a refused factor leaves
    // these settings as they were.
    const double factor =
        std::min(settings.output_width, settings.output_height) / (settings.size / settings.sampling_rate);
    // A factor the preset could not be read back with is refused rather than stored.
    if (!std::isfinite(factor) || factor < 0.0)
        throw Zelk::ArgumentError(L"Invalid preset size factor.");
    m_size_factor = factor;
    m_variation = static_cast<uint32_t>(settings.variation);
    m_seamless = settings.seamless;
    m_antialiasing = settings.supersampling_kernel;
    m_clip_hdr_for_result = settings.clip_hdr_for_result;
    m_jittering = settings.jitter_amount;
    m_edges_only = !settings.full_antialiasing;
    m_channels = settings.channels;
}

void PresetSettings::assign(const PresetSettings& other)
{
    if (*this != other)
        *this = other;
}

bool PresetSettings::operator==(const PresetSettings& other) const
{
    return m_size_factor == other.m_size_factor && m_variation == other.m_variation && m_seamless == other.m_seamless &&
           m_antialiasing == other.m_antialiasing && m_map_type == other.m_map_type &&
           m_edges_only == other.m_edges_only && m_clip_hdr_for_result == other.m_clip_hdr_for_result &&
           m_jittering == other.m_jittering && m_channels == other.m_channels;
}

// ---- Preset ----

Preset::Preset()
    : m_controls(std::make_unique<DataItem>(L"Controls")), m_preview_image(PVN::get_default_standard_image_id())
{
}

// Runs the default constructor first, so an item without preview_image keeps the default standard
// image. Settings and Controls are fetched without a test for presence.
Preset::Preset(const DataItem& item) : Preset()
{
    m_settings.assign(PresetSettings(item.get_item(L"Settings")));
    m_controls = std::make_unique<DataItem>(item.get_item(L"Controls"));
    RootComponent::read_lighting_settings(item, m_lighting);
    if (item.has_parameter(L"preview_image"))
    {
        const std::wstring& id = item.get_parameter(L"preview_image").get_id();
        // An unknown image id fails the whole preset instead of falling back to the default.
        if (!PVN::is_standard_image(id))
            raise_invalid_preview_image(id);
        m_preview_image = id;
    }
    if (item.has_parameter(L"notes"))
        m_notes = notes_from_file(
            item.get_parameter(L"notes").get_string().get_exact_value(Zelk::Languages::get_current_language()));
}

Preset::Preset(const Preset& other)
    : m_settings(other.m_settings), m_controls(std::make_unique<DataItem>(*other.m_controls)),
      m_lighting(other.m_lighting), m_preview_image(other.m_preview_image), m_notes(other.m_notes)
{
}

Preset& Preset::operator=(const Preset& other)
{
    if (this == &other)
        return *this;
    // Copied before any member changes: if making the copy throws, this preset is still as it was.
    auto controls = std::make_unique<DataItem>(*other.m_controls);
    m_settings = other.m_settings;
    m_controls = std::move(controls);
    m_lighting = other.m_lighting;
    m_preview_image = other.m_preview_image;
    m_notes = other.m_notes;
    return *this;
}

Preset::~Preset() = default;

// Takes ownership and refuses null, because copying, comparing and storing dereference m_controls
// without a test. The item should be named "Controls", the name the reading constructor looks for
// in a stored preset.
void Preset::set_controls(std::unique_ptr<DataItem> controls)
{
    if (!controls)
        throw Zelk::ArgumentError(L"Serialization item is null pointer.");
    // Moving the pointer onto itself would delete the item and leave m_controls pointing at freed
    // memory.
    if (controls.get() == m_controls.get())
    {
        // The item is already ours: keep the one owner.
        (void)controls.release();
        return;
    }
    m_controls = std::move(controls);
}

void Preset::set_lighting(const LightingSettings& lighting)
{
    if (m_lighting != lighting)
        m_lighting = lighting;
}

void Preset::set_preview_image(const std::wstring& id)
{
    if (!PVN::is_standard_image(id))
        raise_invalid_preview_image(id);
    m_preview_image = id;
}

// The counterpart of the constructor that takes a DataItem; preview image and notes are written
// even though reading treats both as optional.
void Preset::store(DataItem& item) const
{
    m_settings.store(item.add_unique_item(L"Settings"));
    item.add_unique_item(*m_controls);
    RootComponent::write_lighting_settings(item, m_lighting);
    item.add_parameter(TYPE_ID, L"preview_image").set_id(m_preview_image);
    item.add_parameter(TYPE_STRING, L"notes").set_string(Zelk::LocalizedString(notes_to_file(m_notes)));
}

// Looks up each image id once, so renames do not chain: with a to b and b to c, an image a becomes
// b, not c. Ids without an entry are kept.
void Preset::rename_input_images(const std::map<std::wstring, std::wstring>& renames)
{
    auto rename = [&](DataItem& control) {
        if (!control.has_item(L"InputImage"))
            return;
        DataParameter& value = control.get_item(L"InputImage").get_parameter(L"value");
        const auto found = renames.find(value.get_id());
        if (found != renames.end())
            value.set_id(found->second);
    };
    // Controls may sit among the unique items or the plain ones, so both collections are walked.
    for (auto& entry : m_controls->get_unique_items())
        rename(entry.second);
    for (DataItem& control : m_controls->get_items())
        rename(control);
}

// Notes are not compared: two presets that differ just in their notes are equal.
bool Preset::operator==(const Preset& other) const
{
    if (this == &other)
        return true;
    return m_settings == other.m_settings && *m_controls == *other.m_controls && m_lighting == other.m_lighting &&
           m_preview_image == other.m_preview_image;
}

} // namespace PVNLib
