// The level designer's data files are outside input: any bytes must either load or be refused with a
// DataError naming the file. Any other exception, a crash or a hang is a bug.
#include "content/level_data.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        content::parseLevels(text, "levels.json");
    } catch (const content::DataError&) {
    }
    try {
        content::parseFreeWorld(text, "free_world.json");
    } catch (const content::DataError&) {
    }
    try {
        content::parseRoster(text, "animals.json");
    } catch (const content::DataError&) {
    }
    try {
        content::parseStore(text, "store.json");
    } catch (const content::DataError&) {
    }
    try {
        content::parseSettings(text, "settings.json");
    } catch (const content::DataError&) {
    }
    return 0;
}
