#pragma once

#include <libaudcore/preferences.h>

namespace zolfaud {

// What the listener asked for in the plugin's settings.
enum class SampleFormat {
    Float,     // 32-bit floating point, full scale +-1.0 (the default)
    Integer16, // 16-bit where the stream is 16-bit; 8- and 32-bit streams keep their width
    Integer32  // left-justified 32-bit integers
};

struct OutputChoice {
    int factor = 0; // 0: the highest rate up to 192 kHz; else 1, 2, 4 ...
    int rate = 0;   // Hz; when not 0 it is used in place of the factor
    SampleFormat format = SampleFormat::Float;
};

// The section of Audacious's configuration that holds the settings.
inline constexpr const char* configSection = "zolf";

// Gives the settings their defaults where the configuration has none.
void setDefaultSettings();

// The settings as they are now (they may change between two songs).
OutputChoice readOutputChoice();

// The settings page in Audacious's preferences.
extern const PluginPreferences preferences;

} // namespace zolfaud
