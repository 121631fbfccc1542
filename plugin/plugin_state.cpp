/*
 * Creates the shared state on first use; later calls return it.
 */
#include "plugin/plugin_state.h"

namespace zolfplugin {

PluginState& pluginState()
{
    static PluginState state;
    return state;
}

} // namespace zolfplugin
