/*
 * Turns each profile store commit into JSON lines on one file descriptor. The store's two observer
 * calls, committing and committed, each build a line and hand it to writeLine; the shared id lets
 * a reader pair them. A write failure sets failed_, which silences the trace for the rest of the
 * object's life but never reaches the caller.
 */
#include "app/store_trace.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iostream>

namespace app {

namespace {

// JSON has no NaN or infinity; they go as text so that the value reads back exactly.
nlohmann::json floatValue(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f); // printed with enough digits to come back as the same float
}

} // namespace

std::unique_ptr<StoreTrace> StoreTrace::open(const std::filesystem::path& file, std::ostream& err) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        err << "pounce: cannot open the store trace " << file.string() << ": " << std::strerror(errno) << "\n";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it; an object exists only with an
    // open descriptor, which lets the destructor close it unchecked.
    return std::unique_ptr<StoreTrace>(new StoreTrace(fd, file));
}

StoreTrace::~StoreTrace() { ::close(fd_); }

std::string StoreTrace::commitLine(std::uint64_t id, std::span<const engine::PrefChange> changes) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& change : changes) {
        nlohmann::ordered_json entry;
        entry["key"] = change.key;
        // An empty value means the key was removed, so this test must come before the dereferences
        // below.
        if (!change.value) {
            entry["deleted"] = true;
        } else if (const int* i = std::get_if<int>(&*change.value)) {
            entry["type"] = "int";
            entry["value"] = *i;
        } else if (const float* f = std::get_if<float>(&*change.value)) {
            entry["type"] = "float";
            entry["value"] = floatValue(*f);
        } else {
            entry["type"] = "string";
            entry["value"] = std::get<std::string>(*change.value);
        }
        list.push_back(std::move(entry));
    }
    const nlohmann::ordered_json line{{"commit", id}, {"changes", std::move(list)}};
    // Without the replace handler, dump throws on invalid UTF-8; with it, bad bytes come out as
    // U+FFFD. Newlines inside strings are escaped, keeping the record on one line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void StoreTrace::committing(std::uint64_t id, std::span<const engine::PrefChange> changes) {
    writeLine(commitLine(id, changes));
}

void StoreTrace::committed(std::uint64_t id, bool saved) {
    writeLine(R"({"commit":)" + std::to_string(id) + R"(,"saved":)" + (saved ? "true" : "false") + "}");
}

void StoreTrace::writeLine(std::string line) {
    if (failed_) return;
    line += '\n';
    // A write may be partial: if 60 of 100 bytes go out, the next pass sends the remaining 40 from
    // offset 60.
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A trace with a hole would tell its reader of losses that never happened: it stops whole.
            failed_ = true;
            std::cerr << "pounce: the store trace " << file_.string() << " cannot be written ("
                      << std::strerror(errno) << "); tracing stopped\n";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace app
