/*
 * Reads, writes, lists and deletes files beneath one root directory, handing most failures back as
 * FileResult messages. Every operation that takes a path first passes it through resolve(), then
 * works on the absolute path that comes back, using the caller's text only in messages. Both read
 * calls share readAll() and both write calls share writeAtomically(). No locks are held: root_ is
 * fixed at construction, and temporary names come from an atomic counter and a per-thread
 * generator. When two writers race on one target, each fills its own temporary file and the last
 * rename wins.
 */
#include "engine/files.h"

#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

// Temporary files of writes carry this marker so that listings can leave them out.
constexpr std::string_view kTempMarker = ".tmp-";

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// The path as given, short and printable: it comes from outside and ends up in log lines.
std::string quoted(std::string_view path) {
    // Counts bytes of the input, not characters; a longer path is cut there and marked with dots.
    constexpr std::size_t kMax = 120;
    std::string out = "'";
    for (std::size_t i = 0; i < path.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
    }
    // A path of exactly 120 bytes is shown whole, without dots.
    if (path.size() > kMax) out += "...";
    return out + "'";
}

// Compares whole path components, not characters: with root /srv/data, /srv/data/a is inside but
// /srv/data2 is not. The root counts as inside itself. Both paths must already be canonical, since
// ".." and symlinks are not interpreted here.
bool isInside(const fs::path& root, const fs::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return r == root.end();
}

// Matches the names writeAtomically() builds, such as ".save.json.tmp-41-0-977". Any other file
// with a leading dot and the marker is hidden from list() as well, so the two places must change
// together.
bool isTempName(std::string_view name) {
    return name.size() > 1 && name.front() == '.' && name.find(kTempMarker) != std::string_view::npos;
}

// A unique-enough suffix; O_EXCL settles the rare clash.
std::string tempSuffix() {
    // The process id separates processes, the counter separates calls within one, and the random
    // part helps against a file left behind by an earlier process that had the same id.
    static std::atomic<std::uint64_t> counter{0};
    thread_local std::minstd_rand rng(std::random_device{}());
    return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" + std::to_string(rng());
}

// Owns one file descriptor and closes it on scope exit. A negative value, as a failed open
// returns, is held but never closed by the destructor, so callers test get() first.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, returning errno on failure (a delayed write error can surface here).
    int close() {
        // The member becomes -1 before the call, so the destructor cannot close the same number
        // again after another thread may have been given it.
        const int rc = ::close(std::exchange(fd_, -1));
        return rc == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Returns 0 or an errno value. One write may accept only part of the data: if 4 of 10 bytes go
// through, the next round starts at byte 4 with 6 left. An interrupted call is repeated.
int writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

Files::Files(Engine& engine) : Files(engine.config().dataDir) {}

// The root has to be canonical because resolve() compares it with fully resolved paths; a root
// still containing a symlink would make every path look outside.
Files::Files(const fs::path& root) : root_(fs::canonical(root)) {}

FileResult<fs::path> Files::resolve(std::string_view relative) const {
    using R = FileResult<fs::path>;
    // The system calls stop at the first NUL, so the name opened would differ from the one
    // checked.
    if (relative.find('\0') != std::string_view::npos)
        return R::failure("path " + quoted(relative) + " holds a NUL byte");
    if (!relative.empty() && relative.front() == '/')
        return R::failure("path " + quoted(relative) + " is absolute; paths are relative to the data directory");

    // Lexically first: ".." may step back within the directory but never above it.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The bound is inclusive so that the last part, which has no slash after it, is handled. For
    // "a/../b" the list goes [a], [], [b]. Empty parts and "." are dropped, so "a//./b" gives a
    // and b, and an empty path yields the root itself.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const auto part = relative.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) return R::failure("path " + quoted(relative) + " leaves the data directory");
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    fs::path joined = root_;
    for (auto part : parts) joined /= fs::path(std::string(part));

    // Then through the file system: a symlink on the way may point anywhere.
    std::error_code ec;
    // The weak form resolves the part that exists and appends the rest, so a file about to be
    // created can be resolved too.
    fs::path real = fs::weakly_canonical(joined, ec);
    if (ec) return R::failure("cannot resolve " + quoted(relative) + ": " + ec.message());
    if (!isInside(root_, real))
        return R::failure("path " + quoted(relative) + " leads out of the data directory through a symbolic link");
    return real;
}

// Reads the whole file into a string or byte vector. The size from fstat only sets the first
// buffer; the loop ends at a read of zero bytes, and the limit is enforced again as data arrives.
template <class Buffer>
FileResult<Buffer> Files::readAll(std::string_view path, std::size_t limit) const {
    using R = FileResult<Buffer>;
    auto where = resolve(path);
    if (!where) return R::failure(where.error());
    // The resolved path has no symlinks left; one that appears now (a dangling link at check time) is refused.
    Fd fd(::open(where->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) return R::failure("cannot read " + quoted(path) + ": " + errnoText(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return R::failure("cannot read " + quoted(path) + ": " + errnoText(errno));
    // Checked on the open descriptor, so it describes the very file being read. A directory can be
    // opened read-only and is turned away here.
    if (!S_ISREG(st.st_mode)) return R::failure("cannot read " + quoted(path) + ": not a regular file");
    if (static_cast<std::uintmax_t>(st.st_size) > limit)
        return R::failure("cannot read " + quoted(path) + ": " + std::to_string(st.st_size) +
                          " bytes is over the limit of " + std::to_string(limit));
    Buffer out;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Read to the end rather than trusting the size: the file may be growing or shrinking under us.
    while (true) {
        if (got == out.size()) {
            // The buffer is full at the limit, so one extra byte is tried: end of file means the
            // content fits exactly, while a byte received means it is too large. This also covers
            // a limit of 0 with an empty file.
            if (out.size() >= limit) {
                char probe;
                const ssize_t n = ::read(fd.get(), &probe, 1);
                if (n == 0) break;
                if (n > 0) return R::failure("cannot read " + quoted(path) + ": it grew over the limit of " +
                                             std::to_string(limit) + " bytes");
                if (errno == EINTR) continue;
                return R::failure("cannot read " + quoted(path) + ": " + errnoText(errno));
            }
            // Even a file whose size was right comes here once, because only another read can show
            // the end. Growth doubles with a floor of 4096 and a cap at the limit: 0 becomes 4096,
            // 5000 becomes 10000.
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 4096)));
        }
        const ssize_t n = ::read(fd.get(), reinterpret_cast<char*>(out.data()) + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return R::failure("cannot read " + quoted(path) + ": " + errnoText(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Drops the unused tail left by growth or by a file that shrank.
    out.resize(got);
    return out;
}

FileResult<std::string> Files::readText(std::string_view path, std::size_t limit) const {
    return readAll<std::string>(path, limit);
}

FileResult<std::vector<std::uint8_t>> Files::readBytes(std::string_view path, std::size_t limit) const {
    return readAll<std::vector<std::uint8_t>>(path, limit);
}

FileResult<void> Files::writeText(std::string_view path, std::string_view text, Durability durability) const {
    return writeAtomically(path, text.data(), text.size(), durability);
}

FileResult<void> Files::writeBytes(std::string_view path, std::span<const std::uint8_t> bytes,
                                   Durability durability) const {
    return writeAtomically(path, bytes.data(), bytes.size(), durability);
}

FileResult<void> Files::writeAtomically(std::string_view path, const void* data, std::size_t size,
                                        Durability durability) const {
    using R = FileResult<void>;
    auto where = resolve(path);
    if (!where) return R::failure(where.error());
    const fs::path& target = *where;
    // Paths such as "", "." and "a/.." resolve to the root, which a file must not replace.
    if (target == root_) return R::failure("cannot write " + quoted(path) + ": it names the data directory");
    const std::string failed = "cannot write " + quoted(path) + ": ";

    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return R::failure(failed + ec.message());
    // A parent made just now through a racing symlink would be caught here rather than written through.
    auto parent = fs::canonical(target.parent_path(), ec);
    if (ec || !isInside(root_, parent)) return R::failure(failed + "its directory is not inside the data directory");

    // The temporary file sits beside its target because rename works only within one file system.
    const fs::path temp = parent / ("." + target.filename().string() + std::string(kTempMarker) + tempSuffix());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (fd.get() < 0) return R::failure(failed + errnoText(errno));
    // For failures while the descriptor is still open. The error arrives by value, so close and
    // unlink cannot overwrite it before the message is built.
    auto discard = [&](int err) {
        fd.close();
        ::unlink(temp.c_str());
        return R::failure(failed + errnoText(err));
    };
    if (int err = writeFully(fd.get(), static_cast<const char*>(data), size)) return discard(err);
    // Must come before the rename, or a crash could leave the new name pointing at data that never
    // reached the disk. Cache writes do this as well.
    if (::fsync(fd.get()) != 0) return discard(errno);
    if (int err = fd.close()) {
        ::unlink(temp.c_str());
        return R::failure(failed + errnoText(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // Saved first, since unlink may change errno.
        const int err = errno;
        ::unlink(temp.c_str());
        return R::failure(failed + errnoText(err));
    }
    // The rename itself lives in the directory: flush that too, or a crash may bring back the old file.
    if (durability == Durability::Cache) return {};
    Fd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return {};
}

// A refused path and a failed lookup both read as false.
bool Files::exists(std::string_view path) const {
    auto where = resolve(path);
    if (!where) return false;
    std::error_code ec;
    return fs::exists(*where, ec);
}

FileResult<void> Files::remove(std::string_view path) const {
    using R = FileResult<void>;
    auto where = resolve(path);
    if (!where) return R::failure(where.error());
    if (*where == root_) return R::failure("cannot delete " + quoted(path) + ": it names the data directory");
    std::error_code ec;
    fs::remove_all(*where, ec); // does not follow symlinks: a link is removed, not what it points at
    if (ec) return R::failure("cannot delete " + quoted(path) + ": " + ec.message());
    return {};
}

FileResult<std::vector<FileEntry>> Files::list(std::string_view directory) const {
    using R = FileResult<std::vector<FileEntry>>;
    auto where = resolve(directory);
    if (!where) return R::failure(where.error());
    std::error_code ec;
    fs::directory_iterator it(*where, ec);
    if (ec) return R::failure("cannot list " + quoted(directory) + ": " + ec.message());
    std::vector<FileEntry> out;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return R::failure("cannot list " + quoted(directory) + ": " + ec.message());
        FileEntry e;
        e.name = it->path().filename().string();
        // Skips writes in progress and leftovers of interrupted ones.
        if (isTempName(e.name)) continue;
        // Kept apart from ec, so trouble with one entry does not end the whole listing.
        std::error_code sec;
        e.directory = it->is_directory(sec);
        if (!e.directory && it->is_regular_file(sec)) e.size = it->file_size(sec);
        out.push_back(std::move(e));
    }
    // A failed increment turns the iterator into the end iterator, so the loop stops and the error
    // is picked up here.
    if (ec) return R::failure("cannot list " + quoted(directory) + ": " + ec.message());
    // Directory order is unspecified; sorting by byte value makes results repeatable, with "B"
    // before "a".
    std::sort(out.begin(), out.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return out;
}

// Succeeds when the directory already exists, including the root for an empty path.
FileResult<void> Files::createDirectories(std::string_view path) const {
    using R = FileResult<void>;
    auto where = resolve(path);
    if (!where) return R::failure(where.error());
    std::error_code ec;
    fs::create_directories(*where, ec);
    if (ec) return R::failure("cannot create " + quoted(path) + ": " + ec.message());
    if (!fs::is_directory(*where)) return R::failure("cannot create " + quoted(path) + ": a file is in the way");
    return {};
}

} // namespace engine
