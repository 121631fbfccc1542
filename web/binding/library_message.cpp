/*
 * Rewords libzolf's last error for the script: a leading path is cut first, so that an option name
 * behind it can be matched and respelled.
 */
#include "library_message.h"

#include <string_view>

#include "refusal.h"
#include "zolf/zolf.h"

namespace zolfweb {

namespace {

// libzolf's option names that the script API spells otherwise.
struct OptionSpelling {
    std::string_view library;
    std::string_view script;
};
constexpr OptionSpelling optionSpellings[] = {{"output_bits", "bits"}};

// substr clamps the count, so a text shorter than `start` just compares unequal.
bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

} // namespace

std::string libraryMessage(const std::string& path, const std::string& name)
{
    std::string_view reason = zolf_last_error();
    const std::string pathPrefix = path + ": ";
    if (startsWith(reason, pathPrefix))
        reason.remove_prefix(pathPrefix.size());
    if (reason.empty())
        return named(name, "internal error");
    for (const OptionSpelling& option : optionSpellings) {
        // The space demands a whole word: "output_bits 12" becomes "bits 12", but "output_bits2"
        // stays. The first test must come first, since substr throws for a position past the end.
        if (startsWith(reason, option.library) && startsWith(reason.substr(option.library.size()), " "))
            return named(name, std::string(option.script) + std::string(reason.substr(option.library.size())));
    }
    return named(name, std::string(reason));
}

} // namespace zolfweb
