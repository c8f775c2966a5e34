// The value of a value control, apart from its track bar and edit: five kinds of value (integer,
// real on a linear or quadratic track, angle, entry of a list), their ranges and checks, and the
// mapping of a value to a track-bar position and to a text and back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

enum ValueType : std::int32_t
{
    VALUE_INTEGER = 0,
    VALUE_REAL = 1,
    VALUE_QUADRATIC = 2,
    VALUE_ANGLE = 3,
    VALUE_LIST = 4,
};

class ValueModel
{
public:
    // The owner's address names the control in the messages.
    ValueModel(std::int32_t type, const void* owner);

    std::int32_t get_type() const { return m_type; }
    // A different type resets every value, range and list; false when the type is the same.
    bool set_type(std::int32_t type);

    // Each fails with Zelk::StateError "Incompatible value control type ..." for another type.
    std::uint32_t get_value() const;
    double get_real_value() const;
    double get_angle_value() const;
    // StateError "List index %u is out of values list bounds (0, %u) in value control %p." without
    // a current entry.
    double get_list_value() const;
    std::int32_t get_list_index() const { return m_list_index; }

    // StateError for a value outside the range (or without one); the setters store the value as
    // pending and answer whether it differs from the current one.
    void check_integer_value(std::uint32_t value) const;
    void check_real_value(double value) const;
    bool set_pending_value(std::uint32_t value);
    bool set_pending_real_value(double value);
    bool set_pending_angle_value(double value);
    bool set_pending_list_value(double value);
    std::size_t snap_to_list(double value) const;

    // Range setters: false when the range is unchanged; otherwise the range is stored, the
    // pending value becomes the minimum and the track range follows.
    bool set_integer_range(std::uint32_t minimum, std::uint32_t maximum);
    bool set_real_range(double minimum, double maximum, double step, double scale);
    bool set_real_range(double minimum, double maximum);
    // Stores the list sorted; the current entry is kept, the pending entry is the first.
    void set_values_list(std::vector<double> values);
    const std::vector<double>& get_values_list() const { return m_values; }

    std::uint32_t get_integer_minimum() const { return m_integer_minimum; }
    std::uint32_t get_integer_maximum() const { return m_integer_maximum; }
    std::uint32_t get_integer_track_step() const { return m_integer_track_step; }
    double get_real_minimum() const { return m_real_minimum; }
    double get_real_maximum() const { return m_real_maximum; }
    double get_step() const { return m_step; }
    double get_scale() const { return m_scale; }
    // The characters the edit takes for the current range.
    std::uint32_t get_edit_max_length() const;
    // The track bar's range: always inside 16 bits.
    std::int16_t get_track_minimum() const { return m_track_minimum; }
    std::int16_t get_track_maximum() const { return m_track_maximum; }

    // Synchronisation: the new value from the edit's text or the track bar's position becomes the
    // pending value (clamped into the range), then commit checks and stores the pending value.
    void take_from_text(const std::wstring& text);
    void take_from_track(std::int32_t position);
    void commit();

    // The text and the track position of the current value.
    std::wstring get_text() const;
    std::int16_t get_track_position() const;
    // A value as the edit shows it: two decimals when it has a fraction, else a whole number.
    static std::wstring format_number(double value);

private:
    void check_type(std::int32_t expected) const;
    void check_real_type() const;
    void check_real_or_angle_type() const;
    void check_integer_range_set() const;
    void check_real_range_set() const;
    [[noreturn]] void raise_list_index(std::uint64_t index) const;
    double clamp_real(double value) const;
    // The track range of the real kinds from the current range and step.
    void update_real_track_range();

    const void* m_owner;
    std::int32_t m_type;
    std::uint32_t m_integer_value = 0;
    std::uint32_t m_pending_integer_value = 0;
    std::uint32_t m_integer_minimum = 0;
    std::uint32_t m_integer_maximum = 0;
    std::uint32_t m_integer_track_step = 1;
    bool m_integer_range_set = false;
    double m_real_value = 0;
    double m_pending_real_value = 0;
    double m_angle_value = 0;
    double m_pending_angle_value = 0;
    double m_real_minimum = 0;
    double m_real_maximum = 0;
    bool m_real_range_set = false;
    double m_step = 1.0;
    double m_scale = 1.0;
    std::vector<double> m_values;
    std::int32_t m_list_index = -1;
    std::int32_t m_pending_list_index = 0;
    std::int16_t m_track_minimum = 0;
    std::int16_t m_track_maximum = 0;
};

} // namespace Controls
