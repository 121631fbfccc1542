// zolf_file_*: what any readable file holds, a ZOLF stream or not, read
// whole at open so that no call after it reads the file again.
#include <cerrno>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "libzolf/file_facts.h"
#include "libzolf/file_json.h"
#include "libzolf/io_byte_sources.h"
#include "libzolf/status_map.h"
#include "libzolf/utf8_path.h"
#include "platform/file.h"
#include "zolf/zolf.h"

struct zolf_file {
    zolfapi::FileReport report;
    std::string json; // the last zolf_file_json
};

namespace {

// Why a file by this name cannot be read, in a few words.
std::string whyUnreadable(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        return "no such file";
    if (std::filesystem::is_directory(status))
        return "is a directory, not a file";
    errno = 0;
    std::ifstream handle(path, std::ios::binary);
    if (!handle && errno != 0)
        return "cannot be read: " + std::generic_category().message(errno);
    return "cannot be read";
}

// A file that opens but whose first read fails is no more readable than
// one that does not open.
bool readable(platform::File& file)
{
    std::uint8_t first = 0;
    return file.isOpen() && file.seek(0, platform::SeekOrigin::begin) && file.read(&first, 1) >= 0;
}

// The file's report in *opened; what it fails with otherwise. May throw
// std::bad_alloc.
zolf_status describeFile(platform::File& file, const std::string& name, zolf_file*& opened)
{
    if (!readable(file))
        return zolfapi::fail(ZOLF_ERROR_CANNOT_OPEN, name + ": cannot be read");
    opened = new zolf_file{zolfapi::reportOn(file), {}};
    return ZOLF_OK;
}

} // namespace

extern "C" {

zolf_file* zolf_file_open(const char* path, zolf_status* status)
{
    if (path == nullptr) {
        zolfapi::report(status, zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "no file name given"));
        return nullptr;
    }
    zolf_file* opened = nullptr;
    const zolf_status result = zolfapi::guarded([&] {
        const auto name = zolfapi::pathFromUtf8(path);
        if (!name)
            return zolfapi::fail(ZOLF_ERROR_CANNOT_OPEN, std::string(path) + ": the name is not UTF-8");
        platform::File file(*name);
        if (!file.isOpen())
            return zolfapi::fail(ZOLF_ERROR_CANNOT_OPEN, std::string(path) + ": " + whyUnreadable(*name));
        return describeFile(file, path, opened);
    });
    zolfapi::report(status, result);
    return opened;
}

zolf_file* zolf_file_open_io(const zolf_io* io, void* user, zolf_status* status)
{
    if (!zolfapi::isComplete(io)) {
        zolfapi::report(status,
                        zolfapi::fail(ZOLF_ERROR_INVALID_ARGUMENT, "the io lacks a read, seek or size callback"));
        return nullptr;
    }
    zolf_file* opened = nullptr;
    const zolf_status result = zolfapi::guarded([&] {
        platform::File file;
        file.open(std::make_shared<zolfapi::CallbackByteSource>(*io, user));
        return describeFile(file, "stream", opened);
    });
    zolfapi::report(status, result);
    return opened;
}

int zolf_file_get_facts(const zolf_file* file, zolf_file_facts* facts)
{
    if (file == nullptr || facts == nullptr)
        return -1;
    *facts = file->report.facts;
    return 0;
}

const char* zolf_file_not_zolf_reason(const zolf_file* file)
{
    return file == nullptr ? "" : file->report.notZolfReason.c_str();
}

int zolf_file_tag_count(const zolf_file* file)
{
    return file == nullptr ? -1 : static_cast<int>(file->report.tags.size());
}

const char* zolf_file_tag(const zolf_file* file, int index, const char** name)
{
    return file == nullptr ? nullptr : zolfapi::tagAt(file->report.tags, index, name);
}

const char* zolf_file_json(zolf_file* file, const char* name, int indent)
{
    if (file == nullptr)
        return nullptr;
    const zolf_status status = zolfapi::guarded([&] {
        file->json = zolfapi::factsJson(file->report, name, indent);
        return ZOLF_OK;
    });
    return status == ZOLF_OK ? file->json.c_str() : nullptr;
}

void zolf_file_close(zolf_file* file) { delete file; }

} // extern "C"
