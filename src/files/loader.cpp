// The game-file loader: collects candidate files from folders and ZIP
// archives, recognises the PC release's region files or a MAME set with the
// board BIOS set, and assembles the board's regions.
#include "files/loader.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <exception>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fileio.h"
#include "files/syspath.h"

RomSet vx_roms;
std::string vx_roms_system_path;

namespace {

constexpr uint64_t MAX_LOOSE_FILE = 64ull << 20;  // larger files outside archives are never game files
constexpr int MAX_VISITS = 20001;
constexpr int MAX_FOLDER_DEPTH = 4;
constexpr const char* BIOS_ARCHIVE = "vexa.zip";
constexpr uint32_t COMMON_SIZES[] = {131072, 1048576, 2097152, 4194304, 8388608};
constexpr size_t GOG_DIGEST_SPAN = 1048576;
constexpr size_t BIOS_SIZE = 131072;

struct Candidate {
    std::string path;    // the file, or the archive of a member
    std::string folder;  // path less name; for a member "archive|folder inside"
    std::string name;    // base name, lower case, at most 255 bytes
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
    std::string prefix;  // short name and underscore

    uint64_t work = 0;
    uint64_t work_limit = 0;
    bool over_limit = false;
    std::string over_archive;
    std::map<std::pair<std::string, uint32_t>, int> failed_members;
    std::pair<std::string, uint32_t> kept_key;
    std::vector<uint8_t> kept;
    mutable int last_failure = ZIP_OK;

    Loader(const GameManifest& g, std::span<const KnownFile> s) : game(g), system(s) {
        candidates.reserve(64);
        prefix = std::string(game.short_name) + "_";
        uint64_t release = 0, mame = 0;
        for (const RegionFile& f : game.files) release += f.size;
        for (const KnownFile& k : game.mame) mame += k.size;
        for (const KnownFile& k : system) mame += k.size;
        work_limit = WORK_FACTOR * std::max(release, mame);
    }

    bool interesting(const std::string& name, uint64_t size) const {
        if (starts_with(name, prefix)) return true;
        for (const KnownFile& k : game.mame)
            if (k.size == size) return true;
        return std::find(std::begin(COMMON_SIZES), std::end(COMMON_SIZES), size) != std::end(COMMON_SIZES);
    }

    void add(Candidate&& c) { candidates.push_back(std::move(c)); }

    void add_zip(const std::string& archive) {
        std::vector<ZipEntry> members;
        if (zip_list(archive.c_str(), members) < 0) return;
        for (const ZipEntry& m : members) {
            std::string inner = m.name;
            size_t base = base_start(inner);
            std::string name = lower(inner.substr(base));
            if (!interesting(name, m.size)) continue;
            Candidate c;
            c.path = archive;
            c.folder = archive + "|" + inner.substr(0, base);
            c.name = name.substr(0, 255);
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
            bool separated = !path.empty() && (path.back() == '/' || path.back() == '\\');
            for (const std::string& n : names) {
                if (n == "." || n == "..") continue;
                walk(separated ? path + n : path + PATH_SEPARATOR + n, depth + 1);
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
    void read_failed(const Candidate& c, uint32_t size, char* error, size_t error_size) const {
        if (last_failure == ZIP_BAD_CRC)
            set_error(error, error_size, "%s fails its CRC-32 check (damaged archive)", c.path.c_str());
        else if (last_failure == ZIP_BAD_STREAM)
            set_error(error, error_size, "%s has a damaged compressed stream", c.path.c_str());
        else
            set_error(error, error_size, "%s does not have the expected size (%u bytes)", c.path.c_str(),
                      unsigned(size));
    }

    // The first candidate of that folder and name. An archive can list
    // thousands of folders, so the lookup is indexed (built on first use,
    // once every candidate is known).
    std::unordered_map<std::string, size_t> index;
    static std::string index_key(const std::string& folder, const std::string& name) {
        std::string key = folder;
        key.push_back('\0');
        key += name;
        return key;
    }
    const Candidate* find(const std::string& folder, const char* name) {
        if (index.empty())
            for (size_t i = 0; i < candidates.size(); ++i)
                index.emplace(index_key(candidates[i].folder, candidates[i].name), i);
        auto it = index.find(index_key(folder, name));
        return it == index.end() ? nullptr : &candidates[it->second];
    }

    int try_release(const Candidate& program, RomSet& set, char* error, size_t error_size) {
        std::array<std::vector<uint8_t>, 8> data;
        int verified = 1;
        for (int i = 0; i < 8; ++i) {
            const RegionFile& f = game.files[i];
            const Candidate* c = find(program.folder, f.name);
            if (!c) {
                set_error(error, error_size, "%s not found next to %s", f.name, game.files[0].name);
                return -1;
            }
            if (c->size != f.size) {
                set_error(error, error_size, "%s does not have the expected size (%u bytes)", c->path.c_str(),
                          unsigned(f.size));
                return -1;
            }
            if (read_candidate(*c, data[i]) != 0) {
                read_failed(*c, f.size, error, error_size);
                return -1;
            }
            if (!digest_matches(data[i], f.sha256)) verified = 0;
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
        describe(game, set, 1, verified);
        return 0;
    }

    static bool digest_matches(const std::vector<uint8_t>& data, const char* expected) {
        if (!expected || !*expected) return false;
        uint8_t digest[32];
        char text[65];
        sha256(data.data(), data.size(), digest);
        hex_string(digest, 32, text);
        return std::strcmp(text, expected) == 0;
    }

    // The first candidate (in search order) with this size, CRC-32 and SHA-1.
    bool read_mame(const KnownFile& k, std::vector<uint8_t>& out) {
        if (!k.sha1 || !*k.sha1) return false;
        for (Candidate& c : candidates) {
            if (over_limit) return false;
            if (c.size != k.size) continue;
            std::vector<uint8_t> data;
            if (!c.crc_known) {
                if (read_candidate(c, data) != 0) continue;
                c.crc = crc32_update(0, data.data(), data.size());
                c.crc_known = true;
            }
            if (c.crc != k.crc32) continue;
            if (data.empty() && read_candidate(c, data) != 0) continue;
            uint8_t digest[20];
            char text[41];
            sha1(data.data(), data.size(), digest);
            hex_string(digest, 20, text);
            if (std::strcmp(text, k.sha1) == 0) {
                out = std::move(data);
                return true;
            }
        }
        return false;
    }

    int try_mame(RomSet& set, char* error, size_t error_size);
};

struct Part {
    std::vector<uint8_t> data;
    const KnownFile* entry = nullptr;
};

int Loader::try_mame(RomSet& set, char* error, size_t error_size) {
    constexpr int GAME_KINDS = 5, SYSTEM_KINDS = 3;
    std::array<std::vector<Part>, GAME_KINDS> parts;
    std::array<Part, SYSTEM_KINDS> bios;
    int found = 0;
    bool program_checked = false;
    for (const KnownFile& k : game.mame) {
        if (k.kind < 0 || k.kind >= GAME_KINDS || k.index < 0) continue;
        auto& list = parts[size_t(k.kind)];
        if (list.size() < size_t(k.index) + 1) list.resize(size_t(k.index) + 1);
        Part& p = list[size_t(k.index)];
        if (p.entry) continue;
        if (read_mame(k, p.data)) {
            p.entry = &k;
            ++found;
            if (k.kind == KIND_PROGRAM && k.index == 0) program_checked = true;
        }
    }
    for (const KnownFile& k : system) {
        if (k.kind < 0 || k.kind >= SYSTEM_KINDS || k.index != 0) continue;
        Part& p = bios[size_t(k.kind)];
        if (p.entry) continue;
        if (read_mame(k, p.data)) {
            p.entry = &k;
            ++found;
        }
    }

    // A first program part with the right name and size but other contents
    // still runs, unverified.
    const KnownFile* first_program = nullptr;
    for (const KnownFile& k : game.mame)
        if (k.kind == KIND_PROGRAM && k.index == 0) {
            first_program = &k;
            break;
        }
    if (first_program && !parts[KIND_PROGRAM][0].entry) {
        for (const Candidate& c : candidates) {
            if (c.name != first_program->name || c.size != first_program->size) continue;
            if (read_candidate(c, parts[KIND_PROGRAM][0].data) == 0) {
                parts[KIND_PROGRAM][0].entry = first_program;
                ++found;
            }
            break;
        }
    }

    std::string missing;
    auto note = [&](const char* what) {
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    for (int kind = 0; kind < GAME_KINDS; ++kind)
        for (size_t index = 0; index < parts[size_t(kind)].size(); ++index) {
            if (parts[size_t(kind)][index].entry) continue;
            for (const KnownFile& k : game.mame)
                if (k.kind == kind && size_t(k.index) == index) {
                    note(k.name);
                    break;
                }
        }
    for (int kind : {KIND_BIOS_FIX, KIND_ZOOM}) {
        if (bios[size_t(kind)].entry) continue;
        for (const KnownFile& k : system)
            if (k.kind == kind) {
                note(k.name);
                break;
            }
    }
    if (!bios[KIND_BIOS].entry) note("an Axor BIOS (vexa.zip)");
    if (!missing.empty() || !first_program) {
        if (found >= 3) set_error(error, error_size, "Incomplete MAME set: missing %s", missing.c_str());
        return -1;
    }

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
    std::snprintf(set.bios_label, sizeof set.bios_label, "%s",
                  bios[KIND_BIOS].entry->label ? bios[KIND_BIOS].entry->label : "");
    set.program_identity = arcade ? 2 : 0;
    describe(game, set, 2, program_checked ? 1 : 0);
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

int load(const GameManifest& game, std::span<const KnownFile> system, RomSet& set, const char* location,
         char* error, size_t error_size) {
    Loader loader(game, system);
    std::string where = location ? location : "";
    loader.walk(where, 0);
    if (!vx_roms_system_path.empty() && vx_roms_system_path != where) loader.walk(vx_roms_system_path, 0);
    size_t base = base_start(where);
    std::string base_name = lower(where.substr(base));
    if (ends_with(base_name, ".zip") && base_name != BIOS_ARCHIVE)
        loader.add_zip(where.substr(0, base) + BIOS_ARCHIVE);

    set_error(error, error_size, "No %s files found in %s", game.title, where.c_str());
    int result = -1;
    for (const Candidate& c : loader.candidates) {
        if (c.name != game.files[FILE_PROGRAM].name) continue;
        if (loader.try_release(c, set, error, error_size) == 0) {
            result = 0;
            break;
        }
        set = RomSet{};
        if (loader.over_limit) break;
    }
    if (result != 0 && !loader.over_limit) {
        std::string saved = error ? error : "";
        result = loader.try_mame(set, error, error_size);
        if (result != 0) {
            set = RomSet{};
            for (const Candidate& c : loader.candidates)
                if (starts_with(c.name, loader.prefix)) {
                    set_error(error, error_size, "%s", saved.c_str());
                    break;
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
    if (result != 0) return -1;
    loader.candidates = {};
    // The game files hold each 16-bit word low byte first; the board reads
    // the high byte first.
    swap_words(set.program);
    swap_words(set.bios);
    std::snprintf(set.location, sizeof set.location, "%s", where.c_str());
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
