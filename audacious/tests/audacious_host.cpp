// A player without a display on Audacious's own library, libaudcore, for
// the plugin's tests: what `audacious -H` does, with the few controls a
// test needs. It loads the plugins of the tree it runs in (Audacious finds
// them relative to the program), with the configuration of
// $XDG_CONFIG_HOME/audacious, which audacious/tests/prepare-config.sh
// writes (filewriter as the output).
//
//   zolf-audacious-host tags FILE         the decoder that claims FILE, and
//                                         the Tuple it reads, a field a line
//   zolf-audacious-host play FILE [MS]    plays FILE to the end, from MS
//                                         milliseconds when given
// ZOLF_AUDACIOUS_HOST_VERBOSE in the environment: Audacious's log down to
// its informational messages on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <libaudcore/audstrings.h>
#include <libaudcore/drct.h>
#include <libaudcore/hook.h>
#include <libaudcore/playlist.h>
#include <libaudcore/plugins.h>
#include <libaudcore/probe.h>
#include <libaudcore/runtime.h>
#include <libaudcore/tuple.h>
#include <libaudcore/vfs.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: zolf-audacious-host tags FILE | play FILE [SEEK_MS]\n");
    return 2;
}

std::string uriOf(const char* path)
{
    StringBuf uri = filename_to_uri(path);
    return uri ? std::string(uri) : std::string();
}

void printField(const Tuple& tuple, Tuple::Field field)
{
    switch (tuple.get_value_type(field)) {
    case Tuple::String:
        std::printf("%s=%s\n", Tuple::field_get_name(field), (const char*)tuple.get_str(field));
        break;
    case Tuple::Int:
        std::printf("%s=%d\n", Tuple::field_get_name(field), tuple.get_int(field));
        break;
    case Tuple::Empty:
        break;
    }
}

int printTags(const char* uri)
{
    VFSFile file;
    String error;
    PluginHandle* decoder = aud_file_find_decoder(uri, false, file, &error);
    if (decoder == nullptr) {
        std::printf("decoder=none\n");
        return 0;
    }
    std::printf("decoder=%s\n", aud_plugin_get_basename(decoder));
    Tuple tuple;
    tuple.set_filename(uri);
    if (!aud_file_read_tag(uri, decoder, file, tuple, nullptr, &error)) {
        std::printf("read_tag=failed\n");
        return 0;
    }
    for (Tuple::Field field : Tuple::all_fields())
        if (field != Tuple::Basename && field != Tuple::Path && field != Tuple::Suffix)
            printField(tuple, field);
    return 0;
}

struct Play {
    Playlist playlist;
    int seekMs = -1;
    bool started = false;
    bool seekDone = false;
};

// Files are added in the background; playback starts once the file is in.
void addComplete(void*, void* user)
{
    auto* play = static_cast<Play*>(user);
    if (play->started)
        return;
    play->started = true;
    if (play->playlist.n_entries() != 1) {
        std::fprintf(stderr, "zolf-audacious-host: the file was not added\n");
        aud_quit();
        return;
    }
    play->playlist.set_position(0);
    play->playlist.start_playback(play->seekMs >= 0);
}

// Playback starts paused when a seek is asked for: the output takes no
// sample before the seek, which lands once the plugin has opened the
// output, and playing goes on from there.
void playbackReady(void*, void* user)
{
    auto* play = static_cast<Play*>(user);
    if (play->seekMs >= 0 && !play->seekDone) {
        play->seekDone = true;
        aud_drct_seek(play->seekMs);
        aud_drct_pause();
    }
}

void playbackStopped(void*, void*) { aud_quit(); }

int playFile(const char* uri, int seekMs)
{
    PluginHandle* output = aud_plugin_get_current(PluginType::Output);
    if (output == nullptr || std::strcmp(aud_plugin_get_basename(output), "filewriter") != 0) {
        std::fprintf(stderr, "zolf-audacious-host: the output is not filewriter\n");
        return 1;
    }
    Play play;
    play.playlist = Playlist::active_playlist();
    play.seekMs = seekMs;
    hook_associate("playlist add complete", addComplete, &play);
    hook_associate("playback ready", playbackReady, &play);
    hook_associate("playback stop", playbackStopped, nullptr);

    // The configuration keeps the playlist of an earlier run: it starts empty.
    play.playlist.remove_all_entries();
    play.playlist.insert_entry(0, uri, Tuple(), false);
    aud_run();

    hook_dissociate("playlist add complete", addComplete, &play);
    hook_dissociate("playback ready", playbackReady, &play);
    hook_dissociate("playback stop", playbackStopped, nullptr);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string command = argv[1];
    const bool tags = command == "tags" && argc == 3;
    const bool play = command == "play" && (argc == 3 || argc == 4);
    if (!tags && !play)
        return usage();

    // What Audacious says of its plugins and of playback, for a failing test.
    if (std::getenv("ZOLF_AUDACIOUS_HOST_VERBOSE") != nullptr)
        audlog::set_stderr_level(audlog::Info);
    aud_set_headless_mode(true);
    aud_init();
    const std::string uri = uriOf(argv[2]);
    int status = 1;
    if (uri.empty())
        std::fprintf(stderr, "zolf-audacious-host: %s: not a file name\n", argv[2]);
    else if (tags)
        status = printTags(uri.c_str());
    else
        status = playFile(uri.c_str(), argc == 4 ? std::atoi(argv[3]) : -1);
    aud_cleanup();
    return status;
}
