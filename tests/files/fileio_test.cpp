// Writing a player's file whole: the new bytes or the old file, never a part
// of either, and no temporary left behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <cstring>

#include "files/fileio.h"

namespace fs = std::filesystem;

namespace {

fs::path scratch(const std::string& name) {
    fs::path p = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / name;
    std::error_code ignored;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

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
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Each way of failing: -1, the old file as it was, no temporary.
struct FailCase {
    const char* name;
    void (*prepare)(const fs::path& dir, const fs::path& file);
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
    EXPECT_EQ(read_text(fs::is_directory(file) ? file / "inside" : file), "old contents\n");
    EXPECT_FALSE(fs::is_regular_file(file.string() + ".tmp"));
    EXPECT_FALSE(fs::is_symlink(file.string() + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, WriteFileAtomicFails,
    ::testing::Values(
        // The temporary cannot be created: something else holds its name.
        FailCase{"temporary_taken",
                 [](const fs::path&, const fs::path& file) { fs::create_directory(file.string() + ".tmp"); }},
        // The old "file" is a folder: the rename cannot replace it.
        FailCase{"target_is_folder",
                 [](const fs::path&, const fs::path& file) {
                     fs::remove(file);
                     fs::create_directory(file);
                     write_text(file / "inside", "old contents\n");
                 }}),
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
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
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
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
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
