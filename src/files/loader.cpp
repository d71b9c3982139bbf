// The game-file loader: collects candidate files from folders and ZIP
// archives, recognises the PC release's region files or a MAME set with the
// board BIOS set, and assembles the board's regions.
//
// A file is taken for a part by its digest, by its name (the manifest's, or
// the one the player's file list gives), by a MAME set's role suffix and
// size, or, for the PC release, by a size that only one missing part has.
// What cannot be told apart is never guessed: the load stops and its report
// names the files that compete, what is missing and what came close.
#include "files/printf_format.h"
#include "files/loader.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/archive.h"
#include "files/fileio.h"
#include "files/filelist.h"

RomSet vx_roms;
std::string vx_roms_system_path;
std::string vx_roms_list_folder;

namespace {

constexpr uint64_t MAX_LOOSE_FILE = 64ull << 20;  // larger files outside archives are never game files
constexpr int MAX_VISITS = 20001;
constexpr int MAX_FOLDER_DEPTH = 4;
constexpr int MAX_LISTS = 8;  // file lists read in one load
constexpr size_t MAX_SHOWN = 8;  // files named on one line of a report
constexpr const char* BIOS_ARCHIVE = "vexa.zip";
constexpr uint32_t COMMON_SIZES[] = {131072, 1048576, 2097152, 4194304, 8388608};
constexpr size_t GOG_DIGEST_SPAN = 1048576;
constexpr size_t BIOS_SIZE = 131072;

// How a part was recognised, and what its digest said.
constexpr const char* BY_NAME = "name";
constexpr const char* BY_SUFFIX = "suffix and size";
constexpr const char* BY_SIZE = "size alone";
constexpr const char* BY_CHECKSUM = "checksum";
constexpr const char* VERIFIED = "verified";
constexpr const char* DIFFERS = "digest differs";
constexpr const char* NO_DIGEST = "no digest known";

struct Candidate {
    std::string path;    // the file, or the archive of a member
    std::string folder;  // path less name; for a member "archive|folder inside"
    std::string name;    // base name, lower case, at most 255 bytes
    std::string shown;   // as the player sees it: the name, or "name in archive.zip"
    bool in_archive = false;
    ZipEntry member{};
    uint32_t size = 0;
    uint32_t crc = 0;
    bool crc_known = false;
};

void set_error(char* error, size_t size, const char* format, ...) {
    if (!error || size == 0) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(error, size, format, args);
    va_end(args);
}

std::string format(const char* format, ...) PRINTF_FORMAT(1, 2);
std::string format(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

size_t base_start(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

bool ends_with(const std::string& text, const char* tail) {
    size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool starts_with(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// The role suffix of a name: what follows its last dot ("" when none).
std::string suffix_of(const std::string& name) {
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty()) out += separator;
        out += item;
    }
    return out;
}

std::string hex_of(const uint8_t* bytes, size_t n) {
    char text[65];
    hex_string(bytes, n, text);
    return text;
}

// A candidate's folder as a report shows it: without its last separator.
std::string shown_folder(const std::string& folder) {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == '|'))
        return folder.substr(0, folder.size() - 1);
    return folder;
}

// One part of a copy being matched: what is expected, what was taken and,
// when nothing could be, what came close.
struct Slot {
    std::string name;  // the manifest's name for the part
    uint32_t size = 0;
    std::vector<const KnownFile*> alternatives;  // MAME parts: in table order
    std::vector<std::string> suffixes;           // MAME parts: of the alternatives
    int kind = -1;
    bool system = false;  // a part of the BIOS set

    int taken = -1;  // candidate
    std::string how;
    const ListedFile* listed = nullptr;
    const KnownFile* entry = nullptr;  // MAME parts: the alternative taken
    std::vector<uint8_t> data;
    const char* digest = NO_DIGEST;
    std::vector<int> wrong_size;  // candidates of the right name (or suffix) and another size
    std::vector<int> competing;   // candidates that could each be this part
};

// A failed attempt at one kind of copy: its message and how far it got.
struct Attempt {
    std::string headline;
    std::vector<std::string> lines;
    int found = -1;      // parts matched; -1 when nothing was attempted
    bool named = false;  // a part was found under its name
};

// Archive members are decompressed at most once per load (a failed one is
// remembered by its place in the archive, the last good one is kept), and
// the total decompressed is bounded by this many times the game's own size:
// members of a hostile archive can all share one stream and be listed in
// thousands of folders.
constexpr uint64_t WORK_FACTOR = 4;

struct Loader {
    const GameManifest& game;
    std::span<const KnownFile> system;
    std::vector<Candidate> candidates;
    int visits = 0;
    std::string prefix;     // short name and underscore
    std::string list_name;  // the player's file list: short name and "-files.ini"

    uint64_t work = 0;
    uint64_t work_limit = 0;
    bool over_limit = false;
    std::string over_archive;
    std::map<std::pair<std::string, uint32_t>, int> failed_members;
    std::pair<std::string, uint32_t> kept_key;
    std::vector<uint8_t> kept;
    mutable int last_failure = ZIP_OK;

    std::unordered_set<std::string> part_names;  // every name of the manifest, lower case
    std::vector<uint32_t> part_sizes;
    std::vector<uint32_t> release_only_sizes;  // sizes no MAME part has
    std::unordered_set<std::string> suffixes;  // of the MAME parts' names
    std::vector<ListedFile> listed_here, listed_pref, listed;
    std::unordered_set<std::string> listed_names;  // every file a list gives
    std::unordered_map<std::string, std::vector<size_t>> listed_by_file;  // into `listed`
    std::vector<std::string> notes;
    int lists_read = 0;
    std::unordered_set<std::string> lists_seen;  // paths, each list is read once
    std::unordered_map<std::string, std::vector<int>> by_folder;

    Loader(const GameManifest& g, std::span<const KnownFile> s) : game(g), system(s) {
        candidates.reserve(64);
        prefix = std::string(game.short_name) + "_";
        list_name = lower(std::string(game.short_name) + "-files.ini");
        uint64_t release = 0, mame = 0;
        for (const RegionFile& f : game.files) {
            release += f.size;
            part_names.insert(lower(f.name));
            part_sizes.push_back(f.size);
        }
        for (auto table : {game.mame, system})
            for (const KnownFile& k : table) {
                mame += k.size;
                part_names.insert(lower(k.name));
                part_sizes.push_back(k.size);
                if (std::string suffix = suffix_of(lower(k.name)); !suffix.empty()) suffixes.insert(suffix);
            }
        part_sizes.insert(part_sizes.end(), std::begin(COMMON_SIZES), std::end(COMMON_SIZES));
        for (const RegionFile& f : game.files) {
            bool shared = false;
            for (auto table : {game.mame, system})
                for (const KnownFile& k : table) shared = shared || k.size == f.size;
            for (uint32_t common : COMMON_SIZES) shared = shared || common == f.size;
            if (!shared) release_only_sizes.push_back(f.size);
        }
        work_limit = WORK_FACTOR * std::max(release, mame);
    }

    static bool has(const std::vector<uint32_t>& sizes, uint64_t size) {
        return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
    }

    bool listed_anywhere(const std::string& name) const { return listed_names.count(name) != 0; }

    bool interesting(const std::string& name, uint64_t size) const {
        return starts_with(name, prefix) || part_names.count(name) || has(part_sizes, size) ||
               suffixes.count(suffix_of(name)) || listed_anywhere(name);
    }

    // A file named neither by the manifest nor by a file list: only such a
    // file may be taken by its size or its suffix.
    bool unknown(const Candidate& c) const { return !part_names.count(c.name) && !listed_anywhere(c.name); }

    // The list's entry that gives this file for this part.
    const ListedFile* listed_as(const std::string& part, const std::string& file) const {
        auto it = listed_by_file.find(file);
        if (it == listed_by_file.end()) return nullptr;
        for (size_t i : it->second)
            if (listed[i].part == part) return &listed[i];
        return nullptr;
    }

    // A file list, when there is one at `path`; a refused one is noted and
    // the load goes on without it.
    void read_list(const std::string& path, std::vector<ListedFile>& into) {
        if (path_kind(path.c_str()) == PathKind::none || !lists_seen.insert(path).second) return;
        if (++lists_read > MAX_LISTS) {
            if (lists_read == MAX_LISTS + 1)
                notes.push_back(path + ": more than " + std::to_string(MAX_LISTS) + " file lists; it is not used");
            return;
        }
        std::vector<ListedFile> files;
        std::string error;
        auto known = [this](std::string_view name) { return part_names.count(std::string(name)) != 0; };
        if (filelist_read(path.c_str(), known, files, error) != 0) {
            notes.push_back(error);
            return;
        }
        for (const ListedFile& f : files) listed_names.insert(f.file);
        into.insert(into.end(), files.begin(), files.end());
    }

    static std::string in_folder(const std::string& folder, const std::string& name) {
        bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
        return separated || folder.empty() ? folder + name : folder + "/" + name;
    }

    // The lists beside the game's files come first; a file that they give
    // for one part is not taken for another from the preferences folder's.
    void settle_lists() {
        listed = listed_here;
        std::unordered_set<std::string> given;
        for (const ListedFile& f : listed_here) given.insert(f.file);
        for (const ListedFile& f : listed_pref)
            if (!given.count(f.file)) listed.push_back(f);
        for (size_t i = 0; i < listed.size(); ++i) listed_by_file[listed[i].file].push_back(i);
        for (int i = 0; i < int(candidates.size()); ++i) by_folder[candidates[size_t(i)].folder].push_back(i);
    }

    void add(Candidate&& c) { candidates.push_back(std::move(c)); }

    void add_zip(const std::string& archive) {
        std::vector<ZipEntry> members;
        if (zip_list(archive.c_str(), members) < 0) return;
        const std::string archive_name = archive.substr(base_start(archive));
        for (const ZipEntry& m : members) {
            std::string inner = m.name;
            size_t base = base_start(inner);
            std::string name = lower(inner.substr(base));
            if (!interesting(name, m.size)) continue;
            Candidate c;
            c.path = archive;
            c.folder = archive + "|" + inner.substr(0, base);
            c.name = name.substr(0, 255);
            c.shown = inner.substr(base) + " in " + archive_name;
            c.in_archive = true;
            c.member = m;
            c.size = m.size;
            c.crc = m.crc32;
            c.crc_known = true;
            add(std::move(c));
        }
    }

    void walk(const std::string& path, int depth) {
        if (++visits > MAX_VISITS) return;
        uint64_t size = 0;
        PathKind kind = path_kind(path.c_str(), &size);
        if (kind == PathKind::folder) {
            if (depth > MAX_FOLDER_DEPTH) return;
            std::vector<std::string> names;
            if (list_folder(path.c_str(), names) != 0) return;
            // The folder's file list first, so that the names it gives are
            // looked for in the folder and below.
            for (const std::string& n : names)
                if (lower(n) == list_name) read_list(in_folder(path, n), listed_here);
            for (const std::string& n : names) {
                if (n == "." || n == ".." || lower(n) == list_name) continue;
                walk(in_folder(path, n), depth + 1);
            }
            return;
        }
        if (kind != PathKind::file) return;
        size_t base = base_start(path);
        std::string name = lower(path.substr(base));
        if (ends_with(name, ".zip")) {
            add_zip(path);
            return;
        }
        if (size > MAX_LOOSE_FILE || !interesting(name, size)) return;
        Candidate c;
        c.path = path;
        c.folder = path.substr(0, base);
        c.name = name.substr(0, 255);
        c.shown = path.substr(base);
        c.size = uint32_t(size);
        add(std::move(c));
    }

    // Reads a candidate whole: members through the archive (CRC checked),
    // files up to the size recorded when they were found.
    int read_candidate(const Candidate& c, std::vector<uint8_t>& out) {
        last_failure = ZIP_OK;
        if (!c.in_archive) {
            if (read_file(c.path.c_str(), c.size, out) == 0) return 0;
            last_failure = ZIP_UNREADABLE;
            return -1;
        }
        out.clear();
        if (over_limit) {
            last_failure = ZIP_UNREADABLE;
            return -1;
        }
        const std::pair<std::string, uint32_t> key{c.path, c.member.local_offset};
        if (auto f = failed_members.find(key); f != failed_members.end()) {
            last_failure = f->second;
            return -1;
        }
        if (key == kept_key && kept.size() == c.member.size) {
            // The same bytes under another name: only the CRC can differ.
            if (crc32_update(0, kept.data(), kept.size()) != c.member.crc32) {
                last_failure = ZIP_BAD_CRC;
                return -1;
            }
            out = kept;
            return 0;
        }
        work += c.member.size;
        if (work > work_limit) {
            over_limit = true;
            over_archive = c.path;
            last_failure = ZIP_UNREADABLE;
            return -1;
        }
        int why = ZIP_UNREADABLE;
        if (zip_read_why(c.path.c_str(), c.member, out, &why) != 0) {
            failed_members[key] = why;
            last_failure = why;
            return -1;
        }
        kept_key = key;
        kept = out;
        return 0;
    }

    // Why a candidate of the right size could not be used, for the message.
    std::string read_failed(const Candidate& c, uint32_t size) const {
        if (last_failure == ZIP_BAD_CRC) return c.path + " fails its CRC-32 check (damaged archive)";
        if (last_failure == ZIP_BAD_STREAM) return c.path + " has a damaged compressed stream";
        return format("%s does not have the expected size (%u bytes)", c.path.c_str(), unsigned(size));
    }

    // The CRC-32 of a candidate, read once when the archive does not give it.
    bool crc_of(Candidate& c) {
        if (c.crc_known) return true;
        std::vector<uint8_t> data;
        if (read_candidate(c, data) != 0) return false;
        c.crc = crc32_update(0, data.data(), data.size());
        c.crc_known = true;
        return true;
    }

    // One file found twice (the same size and CRC-32, say loose and in an
    // archive) is one candidate, not two.
    void drop_copies(std::vector<int>& list) {
        if (list.size() < 2) return;
        std::vector<int> kept_list;
        for (int i : list) {
            Candidate& c = candidates[size_t(i)];
            bool copy = false;
            if (crc_of(c))
                for (int k : kept_list) {
                    const Candidate& o = candidates[size_t(k)];
                    copy = copy || (o.crc_known && o.size == c.size && o.crc == c.crc);
                }
            if (!copy) kept_list.push_back(i);
        }
        list = kept_list;
    }

    static bool digest_matches(const std::vector<uint8_t>& data, const char* expected) {
        if (!expected || !*expected) return false;
        uint8_t digest[32];
        sha256(data.data(), data.size(), digest);
        return hex_of(digest, 32) == expected;
    }

    // A listed file's digests, when its list gives any: VERIFIED or DIFFERS;
    // nullptr when the list gives none.
    static const char* listed_digest(const ListedFile* f, const std::vector<uint8_t>& data) {
        if (!f || (!f->has_crc32 && f->sha1.empty())) return nullptr;
        bool ok = !f->has_crc32 || crc32_update(0, data.data(), data.size()) == f->crc32;
        if (ok && !f->sha1.empty()) {
            uint8_t digest[20];
            sha1(data.data(), data.size(), digest);
            ok = hex_of(digest, 20) == f->sha1;
        }
        return ok ? VERIFIED : DIFFERS;
    }

    std::string how_listed(const ListedFile* f) const { return "listed in " + f->list; }

    std::string file_of(const Candidate& c) const { return c.in_archive ? c.path + "|" + c.member.name : c.path; }

    // The first candidate (in search order) with this size, CRC-32 and SHA-1.
    int read_mame(const KnownFile& k, const std::vector<char>& used, std::vector<uint8_t>& out) {
        if (!k.sha1 || !*k.sha1) return -1;
        for (size_t i = 0; i < candidates.size(); ++i) {
            Candidate& c = candidates[i];
            if (over_limit) return -1;
            if (used[i] || c.size != k.size) continue;
            std::vector<uint8_t> data;
            if (!c.crc_known) {
                if (read_candidate(c, data) != 0) continue;
                c.crc = crc32_update(0, data.data(), data.size());
                c.crc_known = true;
            }
            if (c.crc != k.crc32) continue;
            if (data.empty() && read_candidate(c, data) != 0) continue;
            uint8_t digest[20];
            sha1(data.data(), data.size(), digest);
            if (hex_of(digest, 20) == k.sha1) {
                out = std::move(data);
                return int(i);
            }
        }
        return -1;
    }

    std::vector<std::string> shown_list(const std::vector<int>& list) const;
    std::vector<std::string> explain(const std::vector<Slot>& slots, const std::vector<int>& scope,
                                     const std::vector<char>& used, bool release, bool list_missing) const;
    std::vector<std::string> expected() const;

    int try_release(const std::string& folder, RomSet& set, Attempt& failed);
    int try_mame(RomSet& set, Attempt& failed);
};

// Names of candidates for a report line, in name order: the first few, then
// how many more.
std::vector<std::string> Loader::shown_list(const std::vector<int>& list) const {
    std::vector<std::string> out;
    for (int i : list) out.push_back(candidates[size_t(i)].shown);
    std::sort(out.begin(), out.end());
    if (out.size() > MAX_SHOWN) {
        const size_t more = out.size() - MAX_SHOWN;
        out.resize(MAX_SHOWN);
        out.push_back(format("and %zu more", more));
    }
    return out;
}

// Part names with their sizes, those of one size together:
// "a (5 bytes); b, c (7 bytes each)".
std::string sized_names(const std::vector<const Slot*>& slots) {
    std::vector<std::string> groups;
    std::vector<bool> done(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (done[i]) continue;
        std::vector<std::string> names;
        for (size_t j = i; j < slots.size(); ++j)
            if (!done[j] && slots[j]->size == slots[i]->size) {
                names.push_back(slots[j]->name);
                done[j] = true;
            }
        groups.push_back(joined(names, ", ") +
                         format(" (%u bytes%s)", unsigned(slots[i]->size), names.size() > 1 ? " each" : ""));
    }
    return joined(groups, "; ");
}

// The lines of a report after its headline: parts that files compete for,
// files of the right name and another size, parts missing (with what came
// close), and a hint when a file list would settle it.
std::vector<std::string> Loader::explain(const std::vector<Slot>& slots, const std::vector<int>& scope,
                                         const std::vector<char>& used, bool release, bool list_missing) const {
    std::vector<std::string> lines;
    std::string example;  // a line of a file list that would settle one part
    std::vector<bool> done(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (done[i] || slots[i].competing.empty()) continue;
        std::vector<const Slot*> group;
        for (size_t j = i; j < slots.size(); ++j)
            if (!done[j] && slots[j].competing == slots[i].competing) {
                group.push_back(&slots[j]);
                done[j] = true;
            }
        // The first files that compete are the headline's.
        lines.push_back(sized_names(group) + ": " + (group.size() > 1 ? "each could be any of " : "could be any of ") +
                        (example.empty() ? "them" : joined(shown_list(slots[i].competing), ", ")));
        if (example.empty()) example = slots[i].name;
    }
    std::vector<const Slot*> missing;
    for (const Slot& s : slots) {
        if (s.taken >= 0 || !s.competing.empty()) continue;
        std::vector<std::string> close;
        for (int c : s.wrong_size)
            close.push_back(format("%s (%u bytes)", candidates[size_t(c)].shown.c_str(),
                                   unsigned(candidates[size_t(c)].size)));
        std::vector<int> sized;  // the right size under a name that says nothing
        for (int c : scope)
            if (!used[size_t(c)] && candidates[size_t(c)].size == s.size && unknown(candidates[size_t(c)]))
                sized.push_back(c);
        for (const std::string& n : shown_list(sized)) close.push_back(n + " (right size, other name)");
        if (release)  // the same name in another folder
            for (size_t i = 0; i < candidates.size() && close.size() < MAX_SHOWN; ++i)
                if (candidates[i].name == s.name &&
                    std::find(s.wrong_size.begin(), s.wrong_size.end(), int(i)) == s.wrong_size.end())
                    close.push_back(candidates[i].in_archive
                                        ? candidates[i].shown
                                        : candidates[i].shown + " in " + shown_folder(candidates[i].folder));
        if (close.empty()) {
            missing.push_back(&s);
            continue;
        }
        lines.push_back(format("%s (%u bytes): none fits; came close: ", s.name.c_str(), unsigned(s.size)) +
                        joined(close, ", "));
        if (example.empty() && !sized.empty()) example = s.name;
    }
    if (!missing.empty() && list_missing) lines.push_back("Missing: " + sized_names(missing));
    if (!example.empty())
        lines.push_back("Name each in " + list_name + " beside them: " + example + " = <file>, a line each");
    return lines;
}

// What a copy is made of, for a report that found nothing.
std::vector<std::string> Loader::expected() const {
    std::vector<Slot> release(8);
    std::vector<const Slot*> slots;
    for (int i = 0; i < 8; ++i) {
        release[size_t(i)].name = game.files[i].name;
        release[size_t(i)].size = game.files[i].size;
        slots.push_back(&release[size_t(i)]);
    }
    std::vector<std::string> lines;
    lines.push_back("Expected the PC release's 8 files in one folder: " + sized_names(slots));
    if (!game.mame.empty())
        lines.push_back(std::string("or a MAME set (") + game.mame.front().name + " ... " + game.mame.back().name +
                        ", a zip or files) with the BIOS set " + BIOS_ARCHIVE);
    return lines;
}

int Loader::try_release(const std::string& folder, RomSet& set, Attempt& failed) {
    const std::vector<int>& here = by_folder[folder];
    std::vector<Slot> slots(8);
    std::vector<char> used(candidates.size(), 0);
    bool named = false;
    // By name: the file list's first, then the manifest's.
    for (int i = 0; i < 8; ++i) {
        Slot& s = slots[size_t(i)];
        s.name = game.files[i].name;
        s.size = game.files[i].size;
        int pick = -1;
        const ListedFile* listed = nullptr;
        for (int c : here)
            if (!used[size_t(c)] && (listed = listed_as(s.name, candidates[size_t(c)].name))) {
                pick = c;
                break;
            }
        if (pick < 0)
            for (int c : here)
                if (!used[size_t(c)] && candidates[size_t(c)].name == s.name) {
                    pick = c;
                    break;
                }
        if (pick < 0) continue;
        named = true;
        if (candidates[size_t(pick)].size != s.size) {
            s.wrong_size.push_back(pick);
            continue;
        }
        s.taken = pick;
        s.listed = listed;
        s.how = listed ? how_listed(listed) : BY_NAME;
        used[size_t(pick)] = 1;
    }
    // By size: a file of no known name is taken for the one missing part of
    // its size; two such parts or two such files are not told apart.
    for (Slot& s : slots) {
        if (s.taken >= 0 || !s.wrong_size.empty() || !s.competing.empty()) continue;
        std::vector<Slot*> rivals;
        for (Slot& o : slots)
            if (o.taken < 0 && o.wrong_size.empty() && o.size == s.size) rivals.push_back(&o);
        std::vector<int> files;
        for (int c : here)
            if (!used[size_t(c)] && candidates[size_t(c)].size == s.size && unknown(candidates[size_t(c)]))
                files.push_back(c);
        if (files.empty()) continue;
        if (rivals.size() == 1) drop_copies(files);
        if (rivals.size() == 1 && files.size() == 1) {
            s.taken = files[0];
            s.how = BY_SIZE;
            used[size_t(files[0])] = 1;
            continue;
        }
        for (Slot* o : rivals) o->competing = files;
    }

    int found = 0;
    for (const Slot& s : slots) found += s.taken >= 0;
    failed = Attempt{};
    failed.found = found;
    failed.named = named;
    if (found < 8) {
        const std::string where = shown_folder(folder);
        for (const Slot& s : slots) {
            if (s.taken >= 0) continue;
            if (!s.wrong_size.empty())
                failed.headline = format("%s does not have the expected size (%u bytes)",
                                         candidates[size_t(s.wrong_size[0])].path.c_str(), unsigned(s.size));
            else if (!s.competing.empty())
                failed.headline = "Cannot tell apart: " + joined(shown_list(s.competing), ", ");
            else if (slots[0].taken >= 0)
                failed.headline = format("%s not found next to %s", s.name.c_str(), game.files[0].name);
            else
                failed.headline = format("%s not found in %s", s.name.c_str(), where.c_str());
            break;
        }
        failed.lines = explain(slots, here, used, true, true);
        failed.lines.push_back(format("Found %d of 8 files in %s", found, where.c_str()));
        return -1;
    }

    std::array<std::vector<uint8_t>, 8> data;
    int verified = 1;
    for (int i = 0; i < 8; ++i) {
        Slot& s = slots[size_t(i)];
        const Candidate& c = candidates[size_t(s.taken)];
        if (read_candidate(c, data[size_t(i)]) != 0) {
            failed.headline = read_failed(c, s.size);
            return -1;
        }
        s.digest = listed_digest(s.listed, data[size_t(i)]);
        if (!s.digest) {
            const char* sha = game.files[i].sha256;
            s.digest = !sha || !*sha ? NO_DIGEST : digest_matches(data[size_t(i)], sha) ? VERIFIED : DIFFERS;
        }
        if (s.digest != VERIFIED) verified = 0;
    }
    std::snprintf(set.bios_label, sizeof set.bios_label, "%s",
                  digest_matches(data[FILE_BIOS], game.files[FILE_BIOS].sha256) ? "us" : "unknown");
    set.program = std::move(data[FILE_PROGRAM]);
    set.program_size = game.files[FILE_PROGRAM].size;
    set.bios = std::move(data[FILE_BIOS]);
    set.fix = std::move(data[FILE_FIX]);
    set.fix_size = game.files[FILE_FIX].size;
    set.fix_bios = std::move(data[FILE_BIOS_FIX]);
    set.tiles = std::move(data[FILE_TILES]);
    set.tile_count = game.files[FILE_TILES].size / 128;
    set.zoom = std::move(data[FILE_ZOOM]);
    set.z80 = std::move(data[FILE_Z80]);
    set.z80_size = game.files[FILE_Z80].size;
    set.adpcm = std::move(data[FILE_ADPCM]);
    set.adpcm_size = game.files[FILE_ADPCM].size;
    for (const Slot& s : slots) set.matches.push_back({s.name, file_of(candidates[size_t(s.taken)]), s.how, s.digest});
    describe(game, set, 1, verified);
    return 0;
}

struct Part {
    std::vector<uint8_t> data;
    const KnownFile* entry = nullptr;
};

int Loader::try_mame(RomSet& set, Attempt& failed) {
    constexpr int GAME_KINDS = 5, SYSTEM_KINDS = 3;
    failed = Attempt{};
    // The parts: the game's by kind and index, then the BIOS set's three.
    std::vector<Slot> slots;
    auto add_alternative = [](Slot& s, const KnownFile& k) {
        if (s.alternatives.empty()) {
            s.name = k.name;
            s.size = k.size;
        }
        s.alternatives.push_back(&k);
        std::string suffix = suffix_of(lower(k.name));
        if (!suffix.empty() && std::find(s.suffixes.begin(), s.suffixes.end(), suffix) == s.suffixes.end())
            s.suffixes.push_back(suffix);
    };
    for (int kind = 0; kind < GAME_KINDS; ++kind) {
        int count = 0;
        for (const KnownFile& k : game.mame)
            if (k.kind == kind && k.index >= 0) count = std::max(count, k.index + 1);
        for (int index = 0; index < count; ++index) {
            Slot s;
            s.kind = kind;
            for (const KnownFile& k : game.mame)
                if (k.kind == kind && k.index == index) add_alternative(s, k);
            if (!s.alternatives.empty()) slots.push_back(std::move(s));
        }
    }
    for (int kind = 0; kind < SYSTEM_KINDS; ++kind) {
        Slot s;
        s.kind = kind;
        s.system = true;
        for (const KnownFile& k : system)
            if (k.kind == kind && k.index == 0) add_alternative(s, k);
        if (!s.alternatives.empty()) slots.push_back(std::move(s));
    }

    std::vector<char> used(candidates.size(), 0);
    auto take = [&](Slot& s, int c, const KnownFile* entry, std::string how) {
        s.taken = c;
        s.entry = entry;
        s.how = std::move(how);
        used[size_t(c)] = 1;
    };
    // By digest, whatever the name: each alternative in table order takes
    // the first candidate that matches it.
    for (Slot& s : slots)
        for (const KnownFile* k : s.alternatives) {
            int c = read_mame(*k, used, s.data);
            if (c >= 0) {
                take(s, c, k, BY_CHECKSUM);
                s.digest = VERIFIED;
                break;
            }
        }
    // By the names of the file lists, then by the manifest's.
    for (int pass = 0; pass < 2; ++pass)
        for (Slot& s : slots) {
            for (const KnownFile* k : s.alternatives) {
                if (s.taken >= 0) break;
                const std::string name = lower(k->name);
                for (size_t i = 0; i < candidates.size() && s.taken < 0; ++i) {
                    const Candidate& c = candidates[i];
                    if (used[i]) continue;
                    const ListedFile* listed = pass == 0 ? listed_as(name, c.name) : nullptr;
                    if (pass == 0 ? !listed : c.name != name) continue;
                    if (c.size != s.size) {
                        if (std::find(s.wrong_size.begin(), s.wrong_size.end(), int(i)) == s.wrong_size.end())
                            s.wrong_size.push_back(int(i));
                        continue;
                    }
                    take(s, int(i), k, listed ? how_listed(listed) : std::string(BY_NAME));
                    s.listed = listed;
                }
            }
        }
    // By suffix and size, for files of no known name. A file that would fit
    // two parts, or two files for one part, are not told apart.
    std::vector<std::vector<int>> fits(slots.size());
    std::map<int, int> fitted;  // candidate: how many parts it fits
    for (size_t j = 0; j < slots.size(); ++j) {
        Slot& s = slots[j];
        if (s.taken >= 0) continue;
        for (size_t i = 0; i < candidates.size(); ++i) {
            const Candidate& c = candidates[i];
            if (used[i] || !unknown(c)) continue;
            const std::string suffix = suffix_of(c.name);
            if (suffix.empty() || std::find(s.suffixes.begin(), s.suffixes.end(), suffix) == s.suffixes.end()) continue;
            if (c.size != s.size) {
                s.wrong_size.push_back(int(i));
                continue;
            }
            fits[j].push_back(int(i));
            ++fitted[int(i)];
        }
    }
    for (size_t j = 0; j < slots.size(); ++j) {
        Slot& s = slots[j];
        if (fits[j].empty()) continue;
        drop_copies(fits[j]);
        if (fits[j].size() == 1 && fitted[fits[j][0]] == 1)
            take(s, fits[j][0], s.alternatives[0], BY_SUFFIX);
        else
            s.competing = fits[j];
    }

    int found = 0;
    bool competing = false;
    std::vector<std::string> missing;
    for (const Slot& s : slots) {
        found += s.taken >= 0;
        competing = competing || !s.competing.empty();
        if (s.taken >= 0 || !s.competing.empty()) continue;
        missing.push_back(s.system && s.kind == KIND_BIOS ? std::string("an Axor BIOS (") + BIOS_ARCHIVE + ")" : s.name);
    }
    const bool has_program = !slots.empty() && !slots[0].system && slots[0].kind == KIND_PROGRAM;
    failed.found = found;
    if (!missing.empty() || competing || !has_program) {
        std::vector<int> everything(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) everything[i] = int(i);
        // An incomplete set's headline names what is missing already, and a
        // folder with hardly a part of the set is not one.
        if (found > 0 || competing) failed.lines = explain(slots, everything, used, false, competing);
        if (found > 0) failed.lines.push_back(format("Found %d of %zu parts of the MAME set", found, slots.size()));
        for (const Slot& s : slots)
            if (!s.competing.empty()) {
                failed.headline = "Cannot tell apart: " + joined(shown_list(s.competing), ", ");
                break;
            }
        if (failed.headline.empty() && found >= 3) failed.headline = "Incomplete MAME set: missing " + joined(missing, ", ");
        return -1;
    }

    // Every part found: read those not read for their digest, and check
    // what can be checked.
    int verified = 1;
    for (Slot& s : slots) {
        if (s.how != BY_CHECKSUM) {
            const Candidate& c = candidates[size_t(s.taken)];
            if (read_candidate(c, s.data) != 0) {
                failed.headline = read_failed(c, s.size);
                return -1;
            }
            s.digest = listed_digest(s.listed, s.data);
            if (!s.digest) {
                bool known = false;
                for (const KnownFile* k : s.alternatives) known = known || (k->sha1 && *k->sha1);
                s.digest = known ? DIFFERS : NO_DIGEST;
            }
        }
        if (s.digest != VERIFIED) verified = 0;
        set.matches.push_back({s.entry->name, file_of(candidates[size_t(s.taken)]), s.how, s.digest});
    }

    std::array<std::vector<Part>, GAME_KINDS> parts;
    std::array<Part, SYSTEM_KINDS> bios;
    for (Slot& s : slots) {
        Part p{std::move(s.data), s.entry};
        if (s.system)
            bios[size_t(s.kind)] = std::move(p);
        else
            parts[size_t(s.kind)].push_back(std::move(p));
    }
    const Slot& program_slot = slots[0];
    const bool program_checked = program_slot.how == BY_CHECKSUM;
    const char* bios_label = "unknown";
    for (const Slot& s : slots)
        if (s.system && s.kind == KIND_BIOS && s.how != BY_SUFFIX && s.entry->label) bios_label = s.entry->label;

    // Assembly. Sprites first and each part freed once placed, so the peak
    // stays near the parts plus the largest region.
    auto total = [](const std::vector<Part>& list) {
        uint64_t sum = 0;
        for (const Part& p : list) sum += p.entry->size;
        return sum;
    };
    auto& sprites = parts[KIND_SPRITES];
    reserve_region(set.tiles, size_t(total(sprites)));
    set.tiles.assign(size_t(total(sprites)), 0);
    size_t at = 0;
    for (size_t i = 0; i + 1 < sprites.size(); i += 2) {
        std::vector<uint8_t>& a = sprites[i].data;
        std::vector<uint8_t>& b = sprites[i + 1].data;
        size_t len = std::min(a.size(), b.size());
        if (at + 2 * len > set.tiles.size()) break;
        sprites_to_dovrel(a.data(), b.data(), len, set.tiles.data() + at);
        at += 2 * len;
        std::vector<uint8_t>().swap(a);
        std::vector<uint8_t>().swap(b);
    }
    set.tile_count = uint32_t(set.tiles.size() / 128);

    auto join = [&](std::vector<Part>& list, std::vector<uint8_t>& region, size_t pad) {
        reserve_region(region, size_t(total(list)) + pad);
        region.assign(size_t(total(list)) + pad, 0);
        size_t to = 0;
        for (Part& p : list) {
            size_t n = std::min(p.data.size(), size_t(p.entry->size));
            if (n) std::memcpy(region.data() + to, p.data.data(), n);
            to += p.entry->size;
            std::vector<uint8_t>().swap(p.data);
        }
    };
    auto& program = parts[KIND_PROGRAM];
    // A part taken by name alone is not known to be the arcade program.
    bool arcade = program_checked && program[0].entry->label && std::strcmp(program[0].entry->label, "arcade") == 0;
    uint64_t program_size = total(program);
    join(program, set.program, program_size & 1);
    set.program_size = uint32_t(program_size);
    join(parts[KIND_Z80], set.z80, 0);
    set.z80_size = uint32_t(set.z80.size());
    join(parts[KIND_ADPCM], set.adpcm, 0);
    set.adpcm_size = uint32_t(set.adpcm.size());

    auto& fix = parts[KIND_FIX];
    set.fix.assign(size_t(total(fix)), 0);
    at = 0;
    for (Part& p : fix) {
        size_t n = std::min(p.data.size(), size_t(p.entry->size));
        fix_to_dovrel(p.data.data(), set.fix.data() + at, n);
        at += p.entry->size;
    }
    set.fix_size = uint32_t(set.fix.size());
    set.fix_bios.assign(bios[KIND_BIOS_FIX].data.size(), 0);
    fix_to_dovrel(bios[KIND_BIOS_FIX].data.data(), set.fix_bios.data(), set.fix_bios.size());
    set.zoom = std::move(bios[KIND_ZOOM].data);
    set.bios = std::move(bios[KIND_BIOS].data);
    std::snprintf(set.bios_label, sizeof set.bios_label, "%s", bios_label);
    set.program_identity = arcade ? 2 : 0;
    describe(game, set, 2, verified);
    return 0;
}

void swap_words(std::vector<uint8_t>& data) {
    if (data.size() & 1) data.push_back(0);
    // Four words at a time: the bytes of each pair trade places.
    size_t i = 0;
    for (; i + 8 <= data.size(); i += 8) {
        uint64_t v;
        std::memcpy(&v, data.data() + i, 8);
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
        std::memcpy(data.data() + i, &v, 8);
    }
    for (; i + 1 < data.size(); i += 2) std::swap(data[i], data[i + 1]);
}

// The report of a failed load: its headline, the notes on file lists
// that were not used, then its lines.
std::string report(const std::string& headline, const std::vector<std::string>& notes,
                   const std::vector<std::string>& lines) {
    std::string out = headline;
    for (auto* list : {&notes, &lines})
        for (const std::string& line : *list) out += "\n" + line;
    return out;
}

int load(const GameManifest& game, std::span<const KnownFile> system, RomSet& set, const char* location,
         char* error, size_t error_size) {
    Loader loader(game, system);
    std::string where = location ? location : "";
    size_t base = base_start(where);
    if (!vx_roms_list_folder.empty())
        loader.read_list(Loader::in_folder(vx_roms_list_folder, loader.list_name), loader.listed_pref);
    // A file list beside an archive (a folder's own is met on the walk).
    if (path_kind(where.c_str()) == PathKind::file)
        loader.read_list(where.substr(0, base) + loader.list_name, loader.listed_here);
    loader.walk(where, 0);
    if (!vx_roms_system_path.empty() && vx_roms_system_path != where) loader.walk(vx_roms_system_path, 0);
    std::string base_name = lower(where.substr(base));
    if (ends_with(base_name, ".zip") && base_name != BIOS_ARCHIVE)
        loader.add_zip(where.substr(0, base) + BIOS_ARCHIVE);
    loader.settle_lists();

    // PC release files, one folder at a time: each folder holding a file
    // that names a part of the release, or a file of no known name with a
    // size only the release has, in search order.
    int result = -1;
    Attempt release, attempt;
    bool named = false;
    std::unordered_set<std::string> tried;
    for (const Candidate& c : loader.candidates) {
        bool anchor = false;
        for (const RegionFile& f : game.files) anchor = anchor || c.name == f.name || loader.listed_as(f.name, c.name);
        anchor = anchor || (loader.unknown(c) && Loader::has(loader.release_only_sizes, c.size));
        if (!anchor || !tried.insert(c.folder).second) continue;
        if (loader.try_release(c.folder, set, attempt) == 0) {
            result = 0;
            break;
        }
        set = RomSet{};
        named = named || attempt.named;
        if (attempt.found > release.found) release = attempt;
        if (loader.over_limit) break;
    }
    std::string message;
    if (result != 0 && !loader.over_limit) {
        Attempt mame;
        result = loader.try_mame(set, mame);
        if (result != 0) {
            set = RomSet{};
            // The report of the kind of copy the folder most looks like.
            if (release.found >= 0 && (named || release.found >= mame.found || mame.found < 3 || mame.headline.empty()))
                message = report(release.headline, loader.notes, release.lines);
            else if (!mame.headline.empty())
                message = report(mame.headline, loader.notes, mame.lines);
            else {
                std::vector<std::string> lines = loader.expected();
                lines.insert(lines.end(), mame.lines.begin(), mame.lines.end());
                message = report(format("No %s files found in %s", game.title, where.c_str()), loader.notes, lines);
            }
        }
    }
    if (loader.over_limit) {
        set = RomSet{};
        set_error(error, error_size,
                  "%s asks for far more decompression than a copy of the game needs (over %llu MB); "
                  "it is damaged or not a game archive",
                  loader.over_archive.c_str(), static_cast<unsigned long long>((loader.work_limit + (1u << 20) - 1) >> 20));
        return -1;
    }
    if (result != 0) {
        set_error(error, error_size, "%s", message.c_str());
        return -1;
    }
    loader.candidates = {};
    // The game files hold each 16-bit word low byte first; the board reads
    // the high byte first.
    swap_words(set.program);
    swap_words(set.bios);
    std::snprintf(set.location, sizeof set.location, "%s", where.c_str());
    for (const std::string& note : loader.notes) set.notes += note + "\n";
    return 0;
}

}  // namespace

void fix_to_dovrel(const uint8_t* src, uint8_t* dst, size_t len) {
    for (size_t tile = 0; tile + 32 <= len; tile += 32) {
        const uint8_t* s = src + tile;
        uint8_t* d = dst + tile;
        for (int r = 0; r < 8; ++r) {
            d[4 * r + 0] = s[16 + r];
            d[4 * r + 1] = s[24 + r];
            d[4 * r + 2] = s[r];
            d[4 * r + 3] = s[8 + r];
        }
    }
}

namespace {

// Bit 7 - j of a byte spread to bit 0 of nibble j: one bit plane of a row
// of eight pixels, pixel j in nibble j.
constexpr std::array<uint32_t, 256> make_plane_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t v = 0; v < 256; ++v)
        for (int j = 0; j < 8; ++j) table[v] |= ((v >> (7 - j)) & 1u) << (4 * j);
    return table;
}
constexpr std::array<uint32_t, 256> PLANE = make_plane_table();

}  // namespace

void sprites_to_dovrel(const uint8_t* a, const uint8_t* b, size_t len, uint8_t* dst) {
    // The pair interleaved byte by byte gives a 128-byte block per tile whose
    // second half holds the left eight pixels of each row and the first half
    // the right eight; the four bytes of a row half are the planes 0, 2, 1, 3.
    for (size_t tile = 0; tile + 64 <= len; tile += 64) {
        const uint8_t* ta = a + tile;
        const uint8_t* tb = b + tile;
        uint8_t* d = dst + 2 * tile;
        for (int r = 0; r < 16; ++r) {
            for (int half = 0; half < 2; ++half) {
                int k = 2 * r + (half == 0 ? 32 : 0);
                uint32_t px = PLANE[ta[k]] | (PLANE[tb[k + 1]] << 3) | (PLANE[ta[k + 1]] << 1) | (PLANE[tb[k]] << 2);
                uint8_t* out = d + 8 * r + 4 * half;
                out[0] = uint8_t(px);
                out[1] = uint8_t(px >> 8);
                out[2] = uint8_t(px >> 16);
                out[3] = uint8_t(px >> 24);
            }
        }
    }
}

void describe(const GameManifest& game, RomSet& set, int source, int verified) {
    set.source = source;
    set.verified = verified;
    char text[65];
    sha256(set.program.data(), std::min(set.program.size(), GOG_DIGEST_SPAN), set.program_digest);
    sha256(set.program.data(), set.program.size(), set.program_sha256);
    hex_string(set.program_digest, 32, text);
    if (game.gog_program_sha256 && *game.gog_program_sha256 && std::strcmp(text, game.gog_program_sha256) == 0)
        set.program_identity = 1;
    sha256(set.bios.data(), std::min(set.bios.size(), BIOS_SIZE), set.bios_digest);
    const char* source_text = source == 1 ? "PC release files (Dovrel)" : "MAME set";
    const char* identity = set.program_identity == 1   ? "GOG program"
                           : set.program_identity == 2 ? "arcade program"
                                                       : "unknown program";
    std::snprintf(set.description, sizeof set.description, "%s, %s, BIOS %s%s", source_text, identity,
                  set.bios_label, verified ? "" : " (unverified)");
}

int roms_load_with(const GameManifest& game, std::span<const KnownFile> system, RomSet& set, const char* location,
                   char* error, size_t error_size) {
    set = RomSet{};
    // The set keeps its location whole; a longer one is refused, never cut
    // (a cut path may name another folder that exists).
    if (std::strlen(location) >= sizeof set.location) {
        set_error(error, error_size, "The game location is too long (%zu bytes, at most %zu)", std::strlen(location),
                  sizeof set.location - 1);
        return -1;
    }
    try {
        return load(game, system, set, location, error, error_size);
    } catch (const std::exception&) {  // allocation failures of the regions and parts
        set = RomSet{};
        set_error(error, error_size, "Out of memory");
        return -1;
    }
}

int vx_roms_load(RomSet& set, const char* location, char* error, size_t error_size) {
    return roms_load_with(vx_game(), vx_system_files(), set, location, error, error_size);
}
