/*
 * Opens a file with libzolf, throws Refusal if that fails or the file is not RIFF/WAVE, and
 * otherwise returns the library's JSON text for it.
 */
#include "file_probe.h"

#include <memory>
#include <new>

#include "library_message.h"
#include "refusal.h"
#include "zolf/zolf.h"

namespace zolfweb {

namespace {

struct FileCloser {
    void operator()(zolf_file* file) const { zolf_file_close(file); }
};

} // namespace

std::string fileFactsJson(const std::string& path, const std::string& name)
{
    std::unique_ptr<zolf_file, FileCloser> file(zolf_file_open(path.c_str(), nullptr));
    if (file == nullptr)
        throw Refusal(libraryMessage(path, name));
    zolf_file_facts facts{};
    zolf_file_get_facts(file.get(), &facts);
    if (!facts.is_riff_wave)
        throw Refusal(named(name, "not a RIFF/WAVE file"));
    const char* json = zolf_file_json(file.get(), name.c_str(), -1);
    if (json == nullptr)
        throw std::bad_alloc();
    // The string is built before `file` is destroyed, so the text is copied while the handle is
    // open.
    return json;
}

} // namespace zolfweb
