/*
 * Keeps the plugin's choices as three integers in Audacious's configuration and describes the page
 * that edits them. The widgets are bound straight to the configuration by section and name, so
 * nothing here copies values from the page; readOutputChoice fetches them afresh at each call and
 * builds an OutputChoice. The names "factor", "rate" and "format" must be spelled alike in the
 * defaults, the widgets and the reads, as only the spelling ties them together.
 */
#include "settings.h"

#include <libaudcore/i18n.h>
#include <libaudcore/runtime.h>

namespace zolfaud {

namespace {

// Name and value in turn, closed by a null pointer that marks the end of the list.
const char* const defaults[] = {"factor", "0", "rate", "0", "format", "0", nullptr};

// Stored as the width: 0 for floating point, 16 or 32.
SampleFormat formatFromSetting(int width)
{
    // A width not listed, such as 24 from a configuration edited by hand, falls to floating point.
    switch (width) {
    case 16:
        return SampleFormat::Integer16;
    case 32:
        return SampleFormat::Integer32;
    default:
        return SampleFormat::Float;
    }
}

const ComboItem factorItems[] = {
    ComboItem(N_("Highest rate up to 192 kHz"), 0),
    ComboItem(N_("The file's own rate (x1)"), 1),
    ComboItem(N_("x2"), 2),
    ComboItem(N_("x4"), 4),
    ComboItem(N_("x8"), 8),
    ComboItem(N_("x16"), 16),
    ComboItem(N_("x32"), 32),
    ComboItem(N_("x64"), 64),
};

const ComboItem formatItems[] = {
    ComboItem(N_("Floating point"), 0),
    ComboItem(N_("16-bit integer"), 16),
    ComboItem(N_("32-bit integer"), 32),
};

const PreferencesWidget widgets[] = {
    WidgetLabel(N_("<b>Output rate</b>")),
    WidgetCombo(N_("Render at:"), WidgetInt(configSection, "factor"), {{factorItems}, nullptr}),
    WidgetSpin(N_("Or at this rate:"), WidgetInt(configSection, "rate"), {0, 1536000, 100, N_("Hz (0: as above)")}),
    WidgetLabel(N_("A ZOLF file rebuilds its audio at 1, 2, 4, 8 ... times the rate of the\n"
                   "WAVE data it carries. A rate must be one of those multiples; a file\n"
                   "that cannot be rendered as chosen plays at the highest rate up to\n"
                   "192 kHz instead, with a warning in the log.")),
    WidgetLabel(N_("<b>Samples</b>")),
    WidgetCombo(N_("Sample format:"), WidgetInt(configSection, "format"), {{formatItems}, nullptr}),
    WidgetLabel(N_("Floating point carries every bit the decoder renders. 16-bit applies to\n"
                   "16-bit files; 8- and 32-bit files keep their own width.")),
};

} // namespace

void setDefaultSettings() { aud_config_set_defaults(configSection, defaults); }

OutputChoice readOutputChoice()
{
    OutputChoice choice;
    // Factor and rate pass through as stored; openStream falls back when the stream refuses them.
    choice.factor = aud_get_int(configSection, "factor");
    choice.rate = aud_get_int(configSection, "rate");
    choice.format = formatFromSetting(aud_get_int(configSection, "format"));
    return choice;
}

const PluginPreferences preferences = {{widgets}, nullptr, nullptr, nullptr};

} // namespace zolfaud
