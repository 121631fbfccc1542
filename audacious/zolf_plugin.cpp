// The ZOLF input plugin for Audacious: plays ZOLF streams at the rate their
// fractal chunks render, on libzolf's C API.
#include <exception>
#include <string>

#include <libaudcore/audio.h>
#include <libaudcore/i18n.h>
#include <libaudcore/plugin.h>
#include <libaudcore/runtime.h>

#include "playback.h"
#include "settings.h"
#include "stream_open.h"
#include "stream_tuple.h"
#include "vfs_io.h"

namespace zolfaud {

namespace {

// One decoding thread, Audacious's own: it renders 192 kHz some hundred
// times faster than real time, and every read of the file stays on the
// thread Audacious calls the plugin on.
constexpr int decodingThreads = 1;

const char about[] =
    N_("Plays ZOLF fractal audio: RIFF/WAVE files whose fractal chunks rebuild the audio at 1, 2, 4, 8 ... "
       "times the rate of the WAVE data they carry. By default a file plays at the highest of those rates up "
       "to 192 kHz; the settings choose another rate and the sample format.\n\n"
       "Plain WAVE files are left to Audacious's own plugins.\n\n"
       "Copyright (c) The ZOLF authors. BSD-3-Clause.");

// Only ZOLF streams are claimed (is_our_file probes every .wav file), and
// before the plugins that play any WAVE file (sndfile at 9, ffaudio at 10).
constexpr int priorityBeforeWavePlugins = 1;
const char* const extensions[] = {"wav", nullptr};

} // namespace

class ZolfPlugin : public InputPlugin {
public:
    static constexpr PluginInfo info = {N_("ZOLF Decoder"), PACKAGE, about, &preferences, 0};

    constexpr ZolfPlugin()
        : InputPlugin(info, InputInfo().with_priority(priorityBeforeWavePlugins).with_exts(extensions))
    {
    }

    bool init() override
    {
        setDefaultSettings();
        return true;
    }

    bool is_our_file(const char* filename, VFSFile& file) override
    {
        try {
            return isZolfStream(file);
        } catch (const std::exception& e) {
            AUDERR("%s: %s\n", filename, e.what());
        } catch (...) {
            AUDERR("%s: unexpected failure while probing\n", filename);
        }
        return false;
    }

    bool read_tag(const char* filename, VFSFile& file, Tuple& tuple, Index<char>*) override
    {
        try {
            std::string error;
            OpenedStream stream = openStream(file, readOutputChoice(), decodingThreads, false, error);
            if (!stream.decoder) {
                AUDERR("%s: %s\n", filename, error.c_str());
                return false;
            }
            fillTuple(tuple, stream.decoder.get(), stream.info, file.fsize());
            return true;
        } catch (const std::exception& e) {
            AUDERR("%s: %s\n", filename, e.what());
        } catch (...) {
            AUDERR("%s: unexpected failure while reading the tags\n", filename);
        }
        return false;
    }

    bool play(const char* filename, VFSFile& file) override
    {
        try {
            return playFile(filename, file);
        } catch (const std::exception& e) {
            AUDERR("%s: %s\n", filename, e.what());
        } catch (...) {
            AUDERR("%s: unexpected failure while playing\n", filename);
        }
        return false;
    }

private:
    // The probe needs the whole file: the ZOLF chunks follow the data
    // chunk, past the start of the file to which Audacious limits a probe.
    // Files that do not even begin as WAVE are refused on their first bytes.
    static bool isZolfStream(VFSFile& file)
    {
        if (!beginsAsRiffWave(file))
            return false;
        file.set_limit_to_buffer(false);
        const bool zolf = zolf_probe_io(&vfsIo(), &file) == 1;
        if (!zolf) {
            file.set_limit_to_buffer(true);
            if (file.fseek(0, VFS_SEEK_SET) != 0)
                return false;
        }
        return zolf;
    }

    static bool playFile(const char* filename, VFSFile& file)
    {
        std::string error;
        OpenedStream stream = openStream(file, readOutputChoice(), decodingThreads, true, error);
        if (!stream.decoder) {
            AUDERR("%s: %s\n", filename, error.c_str());
            return false;
        }
        if (stream.info.channels > AUD_MAX_CHANNELS) {
            AUDERR("%s: %d channels; Audacious plays at most %d\n", filename, stream.info.channels, AUD_MAX_CHANNELS);
            return false;
        }
        const PlaybackHost host = {open_audio, write_audio, check_stop, check_seek};
        return playStream(stream, host, filename);
    }
};

} // namespace zolfaud

// The one symbol Audacious looks up in a plugin; plugin.map keeps every
// other symbol inside the module.
__attribute__((visibility("default"))) zolfaud::ZolfPlugin aud_plugin_instance;
