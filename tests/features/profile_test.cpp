/*
 * Tests profile_check, which decides whether a loaded program belongs to a game profile by hashing
 * only the bytes inside the profile's windows with SHA-256 and comparing the hex digest with the
 * profile's digest or its list of accepted versions. A generated 0x400-byte program and three
 * windows keep the cases small, and windows_digest computes the expected digest separately from
 * the code under test. The ProfileCache handed from call to call records how many buffers were
 * hashed and which version matched.
 */
#include "features/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/archive.h"

namespace {

// Windows are half-open, start included and end excluded: 0x10..0x20 is 16 bytes, 0x100..0x104 is
// 4, and 0x3F0..0x400 is the last 16 bytes of the program.
constexpr ProfileWindow TEST_WINDOWS[] = {{0x10, 0x20}, {0x100, 0x104}, {0x3F0, 0x400}};

std::vector<uint8_t> synthetic_program() {
    std::vector<uint8_t> program(0x400);
    // Byte i holds the low 8 bits of i * 7 + 3, so byte 0x18 is 171.
    for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7 + 3);
    return program;
}

// The digest of the windows' bytes, computed independently of the code under test.
std::string windows_digest(const std::vector<uint8_t>& program) {
    std::vector<uint8_t> bytes;
    for (const ProfileWindow& w : TEST_WINDOWS)
        bytes.insert(bytes.end(), program.begin() + w.start, program.begin() + w.end);
    uint8_t digest[32];
    sha256(bytes.data(), bytes.size(), digest);
    // 64 hex digits for the 32 digest bytes, plus the terminator.
    char text[65];
    hex_string(digest, 32, text);
    return text;
}

GameProfile test_profile(const std::string& digest) {
    GameProfile p = game_profile;
    p.windows = TEST_WINDOWS;
    p.window_count = 3;
    // Only the pointer is stored, so the string passed in must outlive the returned profile.
    p.version_digest = digest.c_str();
    return p;
}

TEST(Profile, MatchingWindowsAreSupportedAndCachedPerBuffer) {
    std::vector<uint8_t> program = synthetic_program();
    const std::string digest = windows_digest(program);
    const GameProfile profile = test_profile(digest);
    ProfileCache cache;
    EXPECT_EQ(profile_check(profile, program.data(), program.size(), cache), 1);
    EXPECT_EQ(profile_check(profile, program.data(), program.size(), cache), 1);
    EXPECT_EQ(cache.computed, 1) << "the same buffer must not be hashed again";

    std::vector<uint8_t> other = program;
    // Offset 0x18 lies inside the first window, so the digest no longer matches.
    other[0x18] ^= 0xFF;  // inside a window
    EXPECT_EQ(profile_check(profile, other.data(), other.size(), cache), 0);
    EXPECT_EQ(cache.computed, 2) << "a new buffer is hashed again";
}

TEST(Profile, BytesOutsideTheWindowsAreIgnored) {
    std::vector<uint8_t> program = synthetic_program();
    const std::string digest = windows_digest(program);
    const GameProfile profile = test_profile(digest);
    // Each offset sits just outside a window: before the first, at the first's and second's
    // excluded ends, and just before the third.
    for (size_t at : {size_t{0}, size_t{0x0F}, size_t{0x20}, size_t{0x104}, size_t{0x3EF}}) {
        std::vector<uint8_t> changed = program;
        changed[at] ^= 0x5A;
        ProfileCache cache;
        EXPECT_EQ(profile_check(profile, changed.data(), changed.size(), cache), 1) << "offset " << at;
    }
}

TEST(Profile, HashIsPrintedWhenAsked) {
    std::vector<uint8_t> program = synthetic_program();
    const std::string digest = windows_digest(program);
    const GameProfile profile = test_profile(digest);
    ProfileCache cache;
    setenv("QW_PROFILE_HASH", "1", 1);
    testing::internal::CaptureStdout();
    profile_check(profile, program.data(), program.size(), cache);
    // A second call on the same buffer hits the cache, so the digest is printed only once.
    profile_check(profile, program.data(), program.size(), cache);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("QW_PROFILE_HASH");
    EXPECT_EQ(out, "profile windows: " + digest + "\n");
}

TEST(Profile, TheBuiltInProfileRecognisesNoSyntheticProgram) {
    std::vector<uint8_t> program = synthetic_program();
    ProfileCache cache;
    EXPECT_EQ(profile_check(game_profile, program.data(), program.size(), cache), 0);
    EXPECT_EQ(profile_check(test_profile("x"), nullptr, 0, cache), 0) << "no program loaded";
}

// The accepted versions: each matches by its own digest and is reported;
// an empty (unknown) digest never matches, not even the digest of no bytes.
TEST(Profile, AcceptedVersionsMatchByTheirOwnDigest) {
    std::vector<uint8_t> program = synthetic_program();
    const std::string digest = windows_digest(program);
    const ProfileVersion versions[] = {{"unknown", ""}, {"other", "00"}, {"this one", digest.c_str()}};
    const std::string none;
    // An empty digest here means only the versions list can make a match.
    GameProfile profile = test_profile(none);
    profile.versions = versions;
    profile.version_count = 3;
    ProfileCache cache;
    ASSERT_EQ(profile_check(profile, program.data(), program.size(), cache), 1);
    ASSERT_NE(cache.matched, nullptr);
    EXPECT_STREQ(cache.matched->label, "this one");

    std::vector<uint8_t> changed = program;
    changed[0x100] ^= 1;
    EXPECT_EQ(profile_check(profile, changed.data(), changed.size(), cache), 0);
    // A failed check also clears the matched version.
    EXPECT_EQ(cache.matched, nullptr);

    // Windows past the end of a tiny program hash no bytes at all.
    std::vector<uint8_t> tiny(4, 0);
    // All three windows start past byte 4, so the digest covers no bytes, and the empty "unknown"
    // entry must still not match it.
    EXPECT_EQ(profile_check(profile, tiny.data(), tiny.size(), cache), 0);
}

}  // namespace
