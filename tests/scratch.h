// Every test's own folder under the build folder, named after the test that
// is running ("Suite.Name"; a parameterised case's name includes its index),
// so that cases run in parallel, in any order and each in a process of its
// own never read or write one another's files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_scratch {

namespace fs = std::filesystem;

// The running test's name as one folder name. Outside a test (a suite's
// set-up, a static) the process's id stands in, which no other process shares.
inline std::string test_name() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name()
                            : "process_" + std::to_string(::getpid());
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ' ') c = '_';
    return name;
}

// Removes a folder a test made, including read-only ones inside it.
inline void remove_tree(const fs::path& p) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(p, ignored))) return;
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(p, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(p, ignored);
}

// The running test's folder: <build>/scratch/<Suite.Name>. It is emptied the
// first time a test asks for it, so a run never sees an earlier run's files.
inline fs::path test_dir() {
    static std::string emptied_for;
    const std::string name = test_name();
    const fs::path p = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / name;
    if (emptied_for != name) {
        remove_tree(p);
        emptied_for = name;
    }
    fs::create_directories(p);
    return p;
}

// An empty folder `name` inside the running test's folder, made anew on
// every call.
inline fs::path scratch(const std::string& name) {
    const fs::path p = test_dir() / name;
    remove_tree(p);
    fs::create_directories(p);
    return p;
}

}  // namespace test_scratch
