/*
 * Writes outputs so that an existing file is replaced only by a complete new one. output_open
 * follows links with output_target, then either opens a device or pipe in place or creates a new
 * temporary beside the target under output_temporary_name's random name. output_close flushes,
 * syncs and closes the stream, and output_commit renames the temporary over the target and syncs
 * the folder. The OutputFile carries the state between the calls: file while open, temporary until
 * it is renamed or removed, and in_place to skip the rename. output_close has to come before
 * output_commit, which abandons an output still open.
 */
#include "files/output.h"

#include "files/syspath.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_time.h>
#include <SDL3/SDL_timer.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/fileio.h"

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Every temporary name holds these two texts around the process number and the random hex.
// output_is_temporary_name parses names by them, so if either changes, temporaries named with the
// old text are no longer recognised.
constexpr char MARK[] = ".tarn-";
constexpr char ENDING[] = ".tmp";
// A longer file name than most systems allow gets the short form of the
// temporary name, without the target's name in front.
constexpr size_t NAME_MAX_BYTES = 255;
// A temporary whose program may still run is left alone, unless it is older
// than this (its process number may have been given to another program).
constexpr int64_t STALE_SECONDS = 24 * 60 * 60;

// The process number goes into each temporary name, so output_remove_stale can tell whether that
// name's writer may still be running.
uint64_t process_id() {
#ifdef _WIN32
    return static_cast<uint64_t>(_getpid());
#else
    return static_cast<uint64_t>(::getpid());
#endif
}

// 32 bits that differ from call to call and from process to process.
uint32_t next_random() {
    // The state is seeded on the first call from the timer, the process number and the state's own
    // address; the "| 1" keeps the seed nonzero, so seeding happens only once. Each call advances
    // the state by a fixed odd step with fetch_add, so concurrent calls get different counters.
    // The counter is then mixed by xor-shifts and multiplies, and its low 32 bits are returned.
    static std::atomic<uint64_t> state{0};
    uint64_t seed = state.load(std::memory_order_relaxed);
    if (seed == 0) {
        seed = (SDL_GetPerformanceCounter() ^ (process_id() << 32) ^ reinterpret_cast<uintptr_t>(&state)) | 1;
        state.store(seed, std::memory_order_relaxed);
    }
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

// On Windows both slashes count as separators.
bool is_separator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// Everything up to and including the last separator ("" for a bare name).
std::string folder_part(const std::string& path) {
    // Scans back to the last separator. For example, "a/b/c.png" gives "a/b/" and "c.png" gives
    // "".
    size_t at = path.size();
    while (at > 0 && !is_separator(path[at - 1])) --at;
    return path.substr(0, at);
}

// name_part is whatever follows folder_part; "a/b/c.png" gives "c.png".
std::string name_part(const std::string& path) { return path.substr(folder_part(path).size()); }

#ifndef _WIN32
// Puts a rename in `folder` on the disk. Systems that cannot sync a folder
// (some refuse) keep the rename all the same.
void sync_folder(const std::string& folder) {
    // An empty folder part means the current folder. O_DIRECTORY makes a non-folder fail to open,
    // and then the sync is simply skipped.
    const std::string f = folder.empty() ? "." : folder;
    const int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

// Clearing the name makes later calls do nothing, so close, commit and abandon can each call this
// safely.
void remove_temporary(OutputFile& out) {
    if (!out.temporary.empty()) SDL_RemovePath(out.temporary.c_str());
    out.temporary.clear();
}

}  // namespace

// lstat sees the link itself, not what it names. A name that does not exist yet ends the loop, and
// that name is returned as the file to create.
std::string output_target(const char* path) {
    std::string p = path ? path : "";
#ifndef _WIN32
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // The buffer is one byte longer than st_size, so a link that grew between lstat and
        // readlink fills it completely and ends the loop. When st_size gives 0, 4096 bytes are
        // used.
        std::string link(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 4096, '\0');
        const ssize_t n = ::readlink(p.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
        link.resize(static_cast<size_t>(n));
        // A relative link is resolved against the link's own folder. For example, "out/shot.png"
        // pointing to "../pics/x.png" becomes "out/../pics/x.png".
        p = link[0] == '/' ? link : folder_part(p) + link;
    }
#endif
    return p;
}

// Builds a tail such as ".tarn-1234-0a1b2c3d.tmp"; at most 6 + 20 + 1 + 8 + 4 bytes plus the NUL
// fit in 48. When the name plus the tail would exceed 255 bytes, for example a 250-byte name with
// a 23-byte tail, the tail alone is placed in the target's folder.
std::string output_temporary_name(const std::string& target) {
    char tail[48];
    std::snprintf(tail, sizeof tail, "%s%llu-%08x%s", MARK, static_cast<unsigned long long>(process_id()),
                  next_random(), ENDING);
    const std::string name = name_part(target);
    if (name.size() + std::strlen(tail) > NAME_MAX_BYTES) return folder_part(target) + tail;
    return target + tail;
}

// The probe name is built from folder + "write-test", so the file lands inside `folder`. EEXIST
// retries with a new random part, up to 100 times; any other failure means the folder cannot take
// a new file.
bool output_folder_writable(const std::string& folder) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string probe = output_temporary_name(folder + "write-test");
        // "x": made new, never an existing file.
        FILE* f = file_open(probe.c_str(), "wbx");
        if (!f) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::fclose(f);
        SDL_RemovePath(probe.c_str());
        return true;
    }
    return false;
}

// Parses from the end: the ending, 8 hex digits, '-', 1 to 19 decimal digits (which always fit in
// 64 bits), and the mark directly before them. Anything may come before the mark, including
// nothing (the short form). The length test requires at least one digit.
bool output_is_temporary_name(const char* name, uint64_t* process) {
    const size_t n = std::strlen(name), end = sizeof ENDING - 1, mark = sizeof MARK - 1;
    if (n < mark + 1 + 1 + 8 + end || std::strcmp(name + n - end, ENDING) != 0) return false;
    // <mark><digits>-<8 hex digits><ending>
    const char* hex = name + n - end - 8;
    for (int i = 0; i < 8; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(hex[i]))) return false;
    if (hex[-1] != '-') return false;
    const char* digits_end = hex - 1;
    const char* digits = digits_end;
    while (digits > name && std::isdigit(static_cast<unsigned char>(digits[-1]))) --digits;
    if (digits == digits_end || digits_end - digits > 19) return false;
    if (static_cast<size_t>(digits - name) < mark || std::strncmp(digits - mark, MARK, mark) != 0) return false;
    if (process) *process = std::strtoull(digits, nullptr, 10);
    return true;
}

// Resetting `out` first means a failed open leaves no file and no temporary, which output_abandon
// and output_close both accept.
int output_open(OutputFile& out, const char* path) {
    out = OutputFile{};
    if (!path || !*path) return -1;
    out.target = output_target(path);
#ifdef _WIN32
    const PathKind kind = path_kind(out.target.c_str());
    if (kind == PathKind::folder) return -1;
    // A path that exists but is neither a folder nor a regular file is written in place and marked
    // as not seekable.
    if (kind == PathKind::other) {
        out.file = file_open(out.target.c_str(), "wb");
        out.in_place = true;
        out.seekable = false;
        return out.file ? 0 : -1;
    }
    for (int attempt = 0; attempt < 100 && !out.file; ++attempt) {
        const std::string temporary = output_temporary_name(out.target);
        // "x": made new, never an existing file.
        out.file = file_open(temporary.c_str(), "wbx");
        if (!out.file && errno == EEXIST) continue;
        if (!out.file) return -1;
        out.temporary = temporary;
    }
    out.seekable = out.file != nullptr;
    return out.file ? 0 : -1;
#else
    struct stat st;
    // An exists flag that is true after this point means a regular file, whose mode is copied to
    // the new file below.
    const bool exists = ::lstat(out.target.c_str(), &st) == 0;
    // A folder cannot be replaced; a link still there after 40 hops is a
    // loop, which is left as it is.
    if (exists && (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))) return -1;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe: written where it is, never replaced.
        const int fd = ::open(out.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return -1;
        out.file = ::fdopen(fd, "wb");
        if (!out.file) {
            ::close(fd);
            return -1;
        }
        out.in_place = true;
        // A pipe fails lseek, so only a seekable device may have its header rewritten later.
        out.seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
        return 0;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = output_temporary_name(out.target);
        // O_EXCL guarantees the temporary is new; a clash retries with another random name. The
        // 0666 mode is still reduced by the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        // The new file keeps the permissions the old one had.
        if (exists) ::fchmod(fd, st.st_mode & 0777);
        out.file = ::fdopen(fd, "wb");
        if (!out.file) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return -1;
        }
        out.temporary = temporary;
        out.seekable = true;
        return 0;
    }
    return -1;
#endif
}

// An output with no stream (never opened, or already closed) fails, and any temporary is removed.
// Each step below runs even after an earlier one fails, so the stream is always closed exactly
// once. On failure only the temporary is removed; an in-place output keeps what it already
// received.
int output_close(OutputFile& out) {
    if (!out.file) {
        remove_temporary(out);
        return -1;
    }
    bool ok = std::fflush(out.file) == 0 && !std::ferror(out.file);
#ifndef _WIN32
    // The data reach the disk before the rename can make them the file.
    if (!out.in_place) ok = ::fsync(::fileno(out.file)) == 0 && ok;
#endif
    ok = std::fclose(out.file) == 0 && ok;
    out.file = nullptr;
    if (ok) return 0;
    remove_temporary(out);
    return -1;
}

// An in-place output has nothing to rename. An output still open, or one with no temporary, is
// abandoned and reported as failed.
int output_commit(OutputFile& out) {
    if (out.in_place) return 0;
    if (out.file || out.temporary.empty()) {
        output_abandon(out);
        return -1;
    }
#ifdef _WIN32
    const bool renamed = SDL_RenamePath(out.temporary.c_str(), out.target.c_str());
#else
    const bool renamed = ::rename(out.temporary.c_str(), out.target.c_str()) == 0;
#endif
    if (!renamed) {
        remove_temporary(out);
        return -1;
    }
    // The temporary now is the target, so its name is cleared; a later output_abandon must not
    // delete it.
    out.temporary.clear();
#ifndef _WIN32
    sync_folder(folder_part(out.target));
#endif
    return 0;
}

// A failed close has already removed the temporary, so the commit is skipped.
int output_finish(OutputFile& out) {
    if (output_close(out) != 0) return -1;
    return output_commit(out);
}

// Any buffered data is dropped along with the temporary. An in-place output has no temporary, so
// nothing is removed.
void output_abandon(OutputFile& out) {
    if (out.file) std::fclose(out.file);
    out.file = nullptr;
    remove_temporary(out);
}

int output_remove_stale(const char* folder, const std::vector<std::string>& legacy_names) {
    std::string dir = folder ? folder : "";
    // The folder becomes a prefix that ends in a separator. A folder that cannot be listed counts
    // as zero removals.
    if (!dir.empty() && !is_separator(dir.back())) dir.push_back('/');
    std::vector<std::string> names;
    if (list_folder(dir.empty() ? "." : dir.c_str(), names) != 0) return 0;
    int removed = 0;
    for (const std::string& name : names) {
        uint64_t process = 0;
        const bool ours = output_is_temporary_name(name.c_str(), &process);
        bool legacy = false;
        for (const std::string& l : legacy_names) legacy |= l == name;
        if (!ours && !legacy) continue;
        const std::string path = dir + name;
        SDL_PathInfo info;
        // Only plain files: a folder or anything else of that name is not ours.
        if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) continue;
#ifndef _WIN32
        struct stat st;
        // lstat rejects a symbolic link, so only a regular file itself is ever removed.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
#endif
        if (ours) {
            SDL_Time now = 0;
            SDL_GetCurrentTime(&now);
            // SDL_Time counts nanoseconds, so the limit is 86400 × 10^9, one day.
            const bool old = now - info.modify_time > static_cast<SDL_Time>(STALE_SECONDS) * 1000000000LL;
            // This process's own temporaries always count as running. On Unix, kill with signal 0
            // succeeding, or failing with EPERM (the process exists but belongs to someone else),
            // means the writer still runs. Process 0 and numbers beyond INT32_MAX count as ended.
            // On Windows every writer counts as running, so only age decides.
            bool running = process == process_id();
#ifndef _WIN32
            if (!running && process > 0 && process <= static_cast<uint64_t>(INT32_MAX))
                running = ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
#else
            running = true;
#endif
            // Legacy names skip this test and are removed whatever their age.
            if (running && !old) continue;
        }
        if (SDL_RemovePath(path.c_str())) ++removed;
    }
    return removed;
}
