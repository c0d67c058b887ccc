/*
 * Exercises the engine's file service against a real directory: content goes in and out through
 * the service, and std::filesystem then looks at the same directory, so that what the service
 * reports is checked against the disk. The fixture supplies the engine and the directory that the
 * relative paths start from. Links, a stray temporary file and a folder outside are planted
 * directly with std::filesystem. Failed operations hand back a result carrying an error text, and
 * several tests check that text as well as the refusal.
 */
#include "engine/files.h"

#include "engine_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Reads with a plain binary stream instead of the service, so a test sees what is really on disk.
// A file that cannot be opened gives an empty string, not an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in a directory as the file system has them, temporary files included.
std::vector<std::string> rawNames(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(out.begin(), out.end());
    return out;
}

class FilesTest : public testing_support::EngineTest {
protected:
    Files& files() { return engine().service<Files>(); }
    fs::path data() const { return dir_.path(); }
};

TEST_F(FilesTest, TextAndBytesRoundTripThroughNestedDirectories) {
    ASSERT_TRUE(files().writeText("promo/cache/descriptor.json", "{\"a\": 1}\n"));
    // The zero bytes and 0xff would show up any handling of the content as a C string or as text.
    const std::vector<std::uint8_t> bytes{0x89, 'P', 'N', 'G', 0x00, 0xff, 0x00, 0x7f};
    ASSERT_TRUE(files().writeBytes("promo/cache/art.png", bytes));

    auto text = files().readText("promo/cache/descriptor.json");
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "{\"a\": 1}\n");
    auto back = files().readBytes("promo/cache/art.png");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bytes);
    EXPECT_EQ(slurp(data() / "promo/cache/art.png").size(), bytes.size()) << "written where it says";

    EXPECT_TRUE(files().exists("promo/cache"));
    EXPECT_FALSE(files().exists("promo/missing.json"));
    auto listing = files().list("promo/cache");
    ASSERT_TRUE(listing) << listing.error();
    // The comparison depends on order, so the listing has to come sorted by name. The 9 is the
    // eight characters of {"a": 1} plus the newline.
    EXPECT_EQ(*listing, (std::vector<FileEntry>{{"art.png", false, bytes.size()}, {"descriptor.json", false, 9}}));
    auto top = files().list();
    ASSERT_TRUE(top);
    // The top level may hold the engine's own files too, such as profile.sqlite3, so one entry is
    // looked up instead of comparing the whole list. A directory is listed with size 0.
    EXPECT_TRUE(std::find(top->begin(), top->end(), FileEntry{"promo", true, 0}) != top->end());

    // ".." that stays inside the directory is fine.
    ASSERT_TRUE(files().writeText("promo/../note.txt", "x"));
    EXPECT_EQ(slurp(data() / "note.txt"), "x");
}

TEST_F(FilesTest, ReplacingIsAtomicAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(files().writeText("cache/state.json", "old"));
    ASSERT_TRUE(files().writeText("cache/state.json", "new, and longer than before"));
    ASSERT_TRUE(files().writeText("cache/state.json", "3"));
    EXPECT_EQ(*files().readText("cache/state.json"), "3") << "a shorter write leaves no tail of a longer one";
    // rawNames is used here because list() leaves temporary files out and would hide a leftover.
    EXPECT_EQ(rawNames(data() / "cache"), std::vector<std::string>{"state.json"});

    // A write that cannot land (a directory is in the way) changes nothing and cleans up after itself.
    ASSERT_TRUE(files().createDirectories("cache/blocked/inner"));
    // The target is a directory with something in it, so no file can be moved over it.
    auto failed = files().writeText("cache/blocked", "text");
    EXPECT_FALSE(failed);
    EXPECT_NE(failed.error().find("cache/blocked"), std::string::npos) << failed.error();
    EXPECT_TRUE(fs::is_directory(data() / "cache/blocked/inner"));
    EXPECT_EQ(rawNames(data() / "cache"), (std::vector<std::string>{"blocked", "state.json"}));

    // A temporary file left by a crash mid-write is not offered as content.
    std::ofstream(data() / "cache/.state.json.tmp-99-1-2") << "half";
    auto listing = files().list("cache");
    ASSERT_TRUE(listing);
    // Three names are on disk by now; only "blocked" and "state.json" are listed.
    EXPECT_EQ(listing->size(), 2u);
}

TEST_F(FilesTest, PathsThatLeaveTheDataDirectoryAreRefusedByEveryOperation) {
    testing_support::TempDir outside;
    std::ofstream(outside.path() / "secret") << "keep";
    // Both links look like plain relative names without "..", so only resolving them on disk shows
    // that they lead out.
    fs::create_directory_symlink(outside.path(), data() / "escape");
    fs::create_symlink(outside.path() / "secret", data() / "secret-link");

    struct Case {
        const char* path;
        const char* why;
    };
    // "a/../../x" goes down one level and up two, ending one above the data directory, although it
    // does not start with "..".
    const Case cases[] = {
        {"../x", "leaves the data directory"},
        {"a/../../x", "leaves the data directory"},
        {"/etc/passwd", "absolute"},
        {"escape/secret", "symbolic link"},
        {"escape/new-file", "symbolic link"},
        {"secret-link", "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto read = files().readText(c.path);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(c.why), std::string::npos) << read.error();
        EXPECT_NE(read.error().find(c.path), std::string::npos) << "the error names the path: " << read.error();
        EXPECT_FALSE(files().readBytes(c.path));
        EXPECT_FALSE(files().writeText(c.path, "overwritten"));
        // "escape/secret" does exist on disk; a path that leads outside is still answered as
        // absent.
        EXPECT_FALSE(files().exists(c.path));
        EXPECT_FALSE(files().remove(c.path));
        EXPECT_FALSE(files().list(c.path));
        EXPECT_FALSE(files().createDirectories(c.path));
    }
    EXPECT_EQ(slurp(outside.path() / "secret"), "keep");
    EXPECT_EQ(rawNames(outside.path()), std::vector<std::string>{"secret"}) << "nothing written or made outside";

    // A link that points nowhere yet cannot be used to create a file outside either.
    fs::create_symlink(outside.path() / "planted", data() / "dangling");
    EXPECT_FALSE(files().readText("dangling"));
    // The result is left unchecked: what matters is that the link's target has not come into
    // being.
    files().writeText("dangling", "x");
    EXPECT_FALSE(fs::exists(outside.path() / "planted"));
}

TEST_F(FilesTest, LinksThatStayInsideAreFollowed) {
    ASSERT_TRUE(files().writeText("real/file.txt", "inside"));
    // The link's target lies below the data directory, so "alias/file.txt" resolves to
    // "real/file.txt" and stays inside.
    fs::create_directory_symlink(data() / "real", data() / "alias");
    auto text = files().readText("alias/file.txt");
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "inside");
}

TEST_F(FilesTest, ReadAndDeleteErrorsAreReportedNotThrown) {
    auto missing = files().readText("nope.json");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("nope.json"), std::string::npos) << missing.error();

    ASSERT_TRUE(files().createDirectories("dir"));
    EXPECT_FALSE(files().readText("dir"));
    EXPECT_FALSE(files().readText(""));
    EXPECT_FALSE(files().writeText("", "x")) << "the directory itself is not a file";

    ASSERT_TRUE(files().writeText("big.bin", std::string(1000, 'z')));
    // The limit is inclusive: a file of 1000 bytes fails at 999 and is read at 1000.
    auto big = files().readBytes("big.bin", 999);
    ASSERT_FALSE(big);
    EXPECT_NE(big.error().find("limit"), std::string::npos) << big.error();
    EXPECT_TRUE(files().readBytes("big.bin", 1000));

    // The explicit length of 3 keeps the embedded zero; built from the bare literal, the string
    // would end after "a".
    EXPECT_FALSE(files().readText(std::string("a\0b", 3)));

    ASSERT_TRUE(files().writeText("dir/sub/f.txt", "x"));
    EXPECT_TRUE(files().remove("dir"));
    EXPECT_FALSE(fs::exists(data() / "dir"));
    EXPECT_TRUE(files().remove("dir")) << "deleting what is gone is not an error";
    EXPECT_FALSE(files().remove("")) << "the data directory itself cannot be deleted";
    EXPECT_FALSE(files().remove("."));
    // The profile database still being there shows that the refused deletions did not empty the
    // directory first.
    EXPECT_TRUE(fs::exists(data() / "profile.sqlite3"));
}

} // namespace
