// Writing a player's file whole: the new bytes or the old file, never a part
// of either, and no temporary left behind; and the outputs that are not
// plain files (devices, pipes, links), which are never destroyed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "files/fileio.h"
#include "files/output.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

using test_scratch::scratch;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The names in a folder that are not `keep`: what a write left behind.
std::vector<std::string> others_in(const fs::path& dir, const std::vector<std::string>& keep) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(keep.begin(), keep.end(), name) == keep.end()) found.push_back(name);
    }
    return found;
}

const std::vector<std::string> NOTHING;

// Runs `body` in a child process, without the superuser's privileges when
// the tests run as the superuser, so that a fault in the code under test
// can never replace or remove a file of the machine's. The child's exit
// code: what `body` returned, or 100 when privileges could not be dropped.
int unprivileged(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool is_char_device(const char* path) {
    struct stat st;
    return ::lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(WriteFileAtomic, CreatesAndReplacesWhole) {
    fs::path dir = scratch("atomic_replace");
    std::string path = (dir / "file.ini").string();
    ASSERT_EQ(write_file_atomic(path.c_str(), std::string_view("a long first version\n")), 0);
    EXPECT_EQ(read_text(path), "a long first version\n");
    ASSERT_EQ(write_file_atomic(path.c_str(), std::string_view("short")), 0);
    EXPECT_EQ(read_text(path), "short");
    ASSERT_EQ(write_file_atomic(path.c_str(), std::string_view()), 0);
    EXPECT_EQ(fs::file_size(path), 0u);
    const uint8_t bytes[] = {0, 1, 2, 0xFF};
    ASSERT_EQ(write_file_atomic(path.c_str(), std::span<const uint8_t>(bytes)), 0);
    EXPECT_EQ(read_text(path), std::string("\0\1\2\xFF", 4));
    EXPECT_EQ(others_in(dir, {"file.ini"}), NOTHING);
}

// The new file keeps the permissions the old one had.
TEST(WriteFileAtomic, KeepsTheOldFilesPermissions) {
    fs::path dir = scratch("atomic_mode");
    fs::path file = dir / "file.ini";
    write_text(file, "old");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(write_file_atomic(file.string().c_str(), std::string_view("new")), 0);
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Each way of failing: -1, the old file as it was, no temporary.
struct FailCase {
    const char* name;
    void (*prepare)(const fs::path& dir, const fs::path& file);
    const char* old;  // where the old contents are afterwards, in the folder
};

class WriteFileAtomicFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(WriteFileAtomicFails, LeavesTheOldFile) {
    const FailCase& c = GetParam();
    fs::path dir = scratch(std::string("atomic_fail_") + c.name);
    fs::path file = dir / "file.ini";
    write_text(file, "old contents\n");
    c.prepare(dir, file);
    EXPECT_EQ(write_file_atomic(file.string().c_str(), std::string_view("new contents\n")), -1);
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(read_text(dir / c.old), "old contents\n");
    EXPECT_EQ(others_in(dir, {"file.ini", "other.ini", "kept"}), NOTHING);
    if (std::string(c.name) == "link_loop") {
        EXPECT_TRUE(fs::is_symlink(file));
        EXPECT_TRUE(fs::is_symlink(dir / "other.ini"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileAtomicFails,
    ::testing::Values(
        // A link that leads round in a circle: nothing to follow it to, and
        // the link is not replaced either.
        FailCase{"link_loop",
                 [](const fs::path& dir, const fs::path& file) {
                     fs::rename(file, dir / "kept");
                     fs::create_symlink("other.ini", file);
                     fs::create_symlink("file.ini", dir / "other.ini");
                 },
                 "kept"},
        // The old "file" is a folder: the rename cannot replace it.
        FailCase{"target_is_folder",
                 [](const fs::path&, const fs::path& file) {
                     fs::remove(file);
                     fs::create_directory(file);
                     write_text(file / "inside", "old contents\n");
                 },
                 "file.ini/inside"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder the program may not write to. Permissions do not bind the
// superuser, so a test run as root tries it from a child without privileges.
TEST(WriteFileAtomic, UnwritableFolderLeavesTheOldFile) {
    fs::path dir = scratch("atomic_unwritable");
    fs::path file = dir / "file.ini";
    write_text(file, "old contents\n");
    int result;
    if (geteuid() != 0) {
        fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        result = write_file_atomic(file.string().c_str(), std::string_view("new contents\n"));
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    } else {
        fs::permissions(dir, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            if (access(file.c_str(), R_OK) != 0) _exit(4);  // the folder must be reachable, only not writable
            _exit(write_file_atomic(file.string().c_str(), std::string_view("new contents\n")) == -1 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop privileges";
        if (WEXITSTATUS(status) == 4) GTEST_SKIP() << "the scratch folder is out of an unprivileged user's reach";
        result = WEXITSTATUS(status) == 0 ? -1 : 0;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_text(file), "old contents\n");
    EXPECT_EQ(others_in(dir, {"file.ini"}), NOTHING);
}

// A full disk, as far as this process can tell: no file may grow past 4 KiB.
TEST(WriteFileAtomic, FullDiskLeavesTheOldFile) {
    fs::path dir = scratch("atomic_full");
    fs::path file = dir / "file.ini";
    write_text(file, "old contents\n");
    std::string big(256 * 1024, 'n');
    rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = 4096;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int result = write_file_atomic(file.string().c_str(), std::string_view(big));
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(read_text(file), "old contents\n");
    EXPECT_EQ(others_in(dir, {"file.ini"}), NOTHING);
}

// The fixed temporary name of earlier versions taken by something else
// (here a folder) is no longer in the way, and is left as it is.
TEST(WriteFileAtomic, AnEarlierFixedTemporaryNameIsNotInTheWay) {
    fs::path dir = scratch("atomic_old_name");
    fs::path file = dir / "file.ini";
    write_text(file, "old contents\n");
    fs::create_directory(dir / "file.ini.tmp");
    EXPECT_EQ(write_file_atomic(file.string().c_str(), std::string_view("new contents\n")), 0);
    EXPECT_EQ(read_text(file), "new contents\n");
    EXPECT_TRUE(fs::is_directory(dir / "file.ini.tmp"));
    EXPECT_EQ(others_in(dir, {"file.ini", "file.ini.tmp"}), NOTHING);
}

// A link is followed, through a chain of links and to a file not made yet:
// the file it leads to is replaced (its temporary beside it), the links stay.
TEST(WriteFileAtomic, ALinkIsFollowedAndStays) {
    const fs::path dir = scratch("links");
    fs::create_directory(dir / "real");
    write_text(dir / "real" / "file.ini", "old");
    fs::create_symlink("real/file.ini", dir / "link.ini");
    fs::create_symlink(dir / "link.ini", dir / "chain.ini");
    ASSERT_EQ(write_file_atomic((dir / "chain.ini").string().c_str(), std::string_view("new")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "chain.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(read_text(dir / "real" / "file.ini"), "new");

    fs::create_symlink("real/later.ini", dir / "dangling.ini");
    ASSERT_EQ(write_file_atomic((dir / "dangling.ini").string().c_str(), std::string_view("made")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.ini"));
    EXPECT_EQ(read_text(dir / "real" / "later.ini"), "made");
    EXPECT_EQ(output_target((dir / "chain.ini").string().c_str()), (dir / "link.ini").parent_path().string() + "/real/file.ini");
    EXPECT_EQ(others_in(dir, {"real", "link.ini", "chain.ini", "dangling.ini"}), NOTHING);
    EXPECT_EQ(others_in(dir / "real", {"file.ini", "later.ini"}), NOTHING);
}

// A device is written where it is, through a link too, and stays a device.
// The child that writes has no privileges: were the device replaced by
// mistake, the machine's own /dev/null would be at stake.
TEST(WriteFileAtomic, ADeviceIsWrittenInPlace) {
    const fs::path dir = scratch("device");
    fs::create_symlink("/dev/null", dir / "null.ini");
    const std::string link = (dir / "null.ini").string();
    const int code = unprivileged([&link] {
        if (write_file_atomic("/dev/null", std::string_view("to the device")) != 0) return 1;
        if (write_file_atomic(link.c_str(), std::string_view("through the link")) != 0) return 2;
        OutputFile out;
        if (output_open(out, link.c_str()) != 0) return 3;
        if (!out.in_place || !out.temporary.empty() || out.target != "/dev/null") return 4;
        std::fputs("a stream", out.file);
        if (output_finish(out) != 0) return 5;
        if (output_open(out, "/dev/null") != 0) return 6;
        output_abandon(out);
        return 0;
    });
    ASSERT_NE(code, 100) << "could not drop privileges";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(is_char_device("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(dir / "null.ini"));
    EXPECT_EQ(others_in(dir, {"null.ini"}), NOTHING);
}

// A pipe is written where it is and stays a pipe, also when the write fails
// on the way (its reader has gone) or the output is dropped.
TEST(WriteFileAtomic, APipeIsWrittenInPlace) {
    const fs::path dir = scratch("pipe");
    const fs::path fifo = dir / "out.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("out.fifo", dir / "link");
    // Both ends open before the write, so nothing waits: held for reading
    // and writing, the pipe opens at once for the writer; once that is
    // closed after the write, the reader sees the end, whatever the write did.
    const int held = ::open(fifo.c_str(), O_RDWR);
    const int end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_GE(end, 0);
    EXPECT_EQ(write_file_atomic((dir / "link").string().c_str(), std::string_view("through the pipe")), 0);
    ::close(held);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(end, buffer, sizeof buffer)) > 0;) got.append(buffer, size_t(n));
    ::close(end);
    EXPECT_EQ(got, "through the pipe");

    auto* const old_handler = std::signal(SIGPIPE, SIG_IGN);
    std::thread gone([&] { ::close(::open(fifo.c_str(), O_RDONLY)); });
    OutputFile out;
    const int opened = output_open(out, fifo.string().c_str());
    gone.join();
    ASSERT_EQ(opened, 0);
    EXPECT_TRUE(out.in_place);
    EXPECT_FALSE(out.seekable);
    const std::string big(1 << 20, 'x');
    std::fwrite(big.data(), 1, big.size(), out.file);
    EXPECT_EQ(output_finish(out), -1);

    std::thread drained([&] { ::close(::open(fifo.c_str(), O_RDONLY)); });
    ASSERT_EQ(output_open(out, fifo.string().c_str()), 0);
    drained.join();
    output_abandon(out);
    std::signal(SIGPIPE, old_handler);

    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(others_in(dir, {"out.fifo", "link"}), NOTHING);
}

// Two writers of one file at the same time each have a temporary of their
// own; each replaces the file whole, and the last to finish wins. One that
// is dropped leaves the old file.
TEST(Output, WritersOfOneFileHaveTemporariesOfTheirOwn) {
    const fs::path dir = scratch("two_writers");
    const std::string file = (dir / "file.ini").string();
    write_text(file, "old");
    OutputFile a, b, c;
    ASSERT_EQ(output_open(a, file.c_str()), 0);
    ASSERT_EQ(output_open(b, file.c_str()), 0);
    ASSERT_EQ(output_open(c, file.c_str()), 0);
    EXPECT_NE(a.temporary, b.temporary);
    for (const OutputFile* o : {&a, &b}) {
        EXPECT_EQ(fs::path(o->temporary).parent_path(), dir);
        EXPECT_TRUE(output_is_temporary_name(fs::path(o->temporary).filename().c_str())) << o->temporary;
        EXPECT_EQ(o->temporary.rfind(file + ".tarn-", 0), 0u) << o->temporary;
    }
    std::fputs("first", a.file);
    std::fputs("second", b.file);
    std::fputs("third", c.file);
    output_abandon(c);
    EXPECT_EQ(read_text(file), "old");
    ASSERT_EQ(output_finish(b), 0);
    EXPECT_EQ(read_text(file), "second");
    ASSERT_EQ(output_finish(a), 0);
    EXPECT_EQ(read_text(file), "first");
    EXPECT_EQ(others_in(dir, {"file.ini"}), NOTHING);
}

// The form of the temporary names, and the short form for a file name near
// the longest a system allows.
TEST(Output, TemporaryNames) {
    uint64_t process = 0;
    EXPECT_TRUE(output_is_temporary_name("tarn.ini.tarn-1234-0badf00d.tmp", &process));
    EXPECT_EQ(process, 1234u);
    EXPECT_TRUE(output_is_temporary_name(".tarn-7-ABCDEF01.tmp"));
    for (const char* not_ours : {"tarn.ini.tmp", "tarn.ini.tarn--0badf00d.tmp", "tarn.ini.tarn-12-0badf00.tmp",
                                 "tarn.ini.tarn-12-0badf00g.tmp", "tarn.ini.tarn-12-0badf00d.tmp2",
                                 "tarn.ini.tran-12-0badf00d.tmp", "x-12-0badf00d.tmp", ""})
        EXPECT_FALSE(output_is_temporary_name(not_ours)) << not_ours;
    const std::string name = output_temporary_name("folder/file.ini");
    EXPECT_EQ(name.rfind("folder/file.ini.tarn-" + std::to_string(getpid()) + "-", 0), 0u) << name;
    EXPECT_NE(name, output_temporary_name("folder/file.ini"));
    const std::string long_name = output_temporary_name("folder/" + std::string(250, 'n'));
    EXPECT_EQ(long_name.rfind("folder/.tarn-", 0), 0u) << long_name;
    EXPECT_TRUE(output_is_temporary_name(long_name.c_str() + 7));
}

// Temporaries of ours whose program has ended (or that are more than a day
// old) go, with the listed names of earlier versions; everything else stays:
// a running program's temporary, other names, and anything not a plain file.
TEST(Output, StaleTemporariesOfOursAreRemovedAndNothingElse) {
    const fs::path dir = scratch("stale");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string ended = std::to_string(child), running = std::to_string(getpid());
    const std::vector<std::string> gone = {"tarn.ini.tarn-" + ended + "-0123abcd.tmp",
                                           "sram.bin.tarn-" + running + "-00000000.tmp", "sram.bin.tmp"};
    const std::vector<std::string> kept = {"tarn.ini.tarn-" + running + "-89abcdef.tmp", "notes.txt.tmp",
                                           "tarn.ini.tarn-" + ended + "-0123abcd.tmp.bak", "state_1.bin.tmp"};
    for (const auto& n : gone) write_text(dir / n, "x");
    for (const auto& n : kept) write_text(dir / n, "x");
    fs::last_write_time(dir / gone[1], fs::file_time_type::clock::now() - std::chrono::hours(49));
    fs::create_directory(dir / ("folder.tarn-" + ended + "-0123abcd.tmp"));
    fs::create_symlink("notes.txt.tmp", dir / ("link.tarn-" + ended + "-0123abcd.tmp"));
    EXPECT_EQ(output_remove_stale(dir.string().c_str(), {"sram.bin.tmp", "absent.tmp"}), 3);
    std::vector<std::string> left = kept;
    left.push_back("folder.tarn-" + ended + "-0123abcd.tmp");
    left.push_back("link.tarn-" + ended + "-0123abcd.tmp");
    EXPECT_EQ(others_in(dir, left), NOTHING);
    for (const auto& n : left) EXPECT_TRUE(fs::exists(fs::symlink_status(dir / n))) << n;
    EXPECT_EQ(output_remove_stale((dir / "absent").string().c_str()), 0);
}

// Reading a region: exactly the first `len` bytes of the file, across the
// blocks the read goes through, or nothing at all when the file is short.
struct ReadFileCase {
    const char* name;
    size_t file_size;
    size_t len;
    bool ok;
};

class ReadFileSizes : public ::testing::TestWithParam<ReadFileCase> {};

TEST_P(ReadFileSizes, WholeOrNothing) {
    const ReadFileCase& c = GetParam();
    fs::path dir = scratch(std::string("read_file_") + c.name);
    std::string bytes(c.file_size, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + (i >> 9)) & 0xFF);
    write_text(dir / "region.bin", bytes);
    std::vector<uint8_t> out = {1, 2, 3};
    const int result = read_file((dir / "region.bin").string().c_str(), c.len, out);
    if (!c.ok) {
        EXPECT_EQ(result, -1);
        EXPECT_TRUE(out.empty());
        return;
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(out.size(), c.len);
    EXPECT_TRUE(c.len == 0 || std::memcmp(out.data(), bytes.data(), c.len) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileSizes,
    ::testing::Values(ReadFileCase{"empty", 0, 0, true}, ReadFileCase{"small", 100, 100, true},
                      ReadFileCase{"prefix", 100, 60, true},
                      // Several read blocks, the last one partial.
                      ReadFileCase{"blocks", 700 * 1024 + 3, 700 * 1024 + 3, true},
                      ReadFileCase{"blocks_prefix", 700 * 1024 + 3, 512 * 1024, true},
                      ReadFileCase{"short", 99, 100, false},
                      ReadFileCase{"short_in_later_block", 600 * 1024, 600 * 1024 + 1, false}),
    [](const ::testing::TestParamInfo<ReadFileCase>& info) { return std::string(info.param.name); });

TEST(ReadFile, MissingFileLeavesNothing) {
    fs::path dir = scratch("read_file_missing");
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_EQ(read_file((dir / "absent.bin").string().c_str(), 10, out), -1);
    EXPECT_TRUE(out.empty());
}

}  // namespace
