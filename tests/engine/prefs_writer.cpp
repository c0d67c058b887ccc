// Child of the durability test: writes to a store until it is killed, reporting each write on stdout.
// "> key type value" is printed before a write and "key type value" once it has returned, so the parent
// knows exactly which write may or may not have landed when the kill came. A write the store answers as
// not saved ends the writer, since only saved writes may be reported.
#include "engine/log.h"
#include "engine/prefs.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

void report(const char* prefix, const std::string& key, const char* type, const std::string& value) {
    std::printf("%s%s %s %s\n", prefix, key.c_str(), type, value.c_str());
    std::fflush(stdout);
}

std::string floatText(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value); // shortest text that reads back exactly
    return std::string(text, result.ptr);
}

int notSaved(const engine::Prefs& prefs) {
    std::fprintf(stderr, "prefs_writer: a write was not saved: %s\n", prefs.lastError().c_str());
    return 4;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STORE_FILE SEED\n", argv[0]);
        return 2;
    }
    try {
        const unsigned seed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
        engine::Log log(engine::LogLevel::Warning);
        engine::Prefs prefs(argv[1], log);
        std::printf("ready\n");
        std::fflush(stdout);

        unsigned state = seed * 2654435761u + 1;
        // Bounded so a writer whose parent vanished without killing it cannot fill the disk.
        for (int i = 0; i < 2'000'000; ++i) {
            state = state * 1664525u + 1013904223u;
            const unsigned pick = state >> 8;
            // Few keys, so most writes overwrite a key, often with a value of another type.
            const std::string key = std::string("k").append(std::to_string(pick % 40));
            switch ((pick / 40) % 10) {
            case 0: case 1: case 2: {
                const int value = static_cast<int>(seed * 1'000'003u + static_cast<unsigned>(i));
                report("> ", key, "int", std::to_string(value));
                if (!prefs.setInt(key, value)) return notSaved(prefs);
                report("", key, "int", std::to_string(value));
                break;
            }
            case 3: case 4: case 5: {
                const float value = static_cast<float>(i) / 7.0f + static_cast<float>(seed);
                report("> ", key, "float", floatText(value));
                if (!prefs.setFloat(key, value)) return notSaved(prefs);
                report("", key, "float", floatText(value));
                break;
            }
            case 6: case 7: case 8: {
                // Lengths up to a few kilobytes spill into overflow pages.
                std::string value = std::string("s").append(std::to_string(seed)).append("-");
                value.append(std::to_string(i)).append((pick / 400) % 3000, 'x');
                report("> ", key, "string", value);
                if (!prefs.setString(key, value)) return notSaved(prefs);
                report("", key, "string", value);
                break;
            }
            default:
                report("> ", key, "del", "-");
                if (!prefs.deleteKey(key)) return notSaved(prefs);
                report("", key, "del", "-");
            }
        }
        return 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "prefs_writer: %s\n", error.what());
        return 1;
    }
}
