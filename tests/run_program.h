// Running the built program from a test, the way a player or a script would:
// a shell command with every word quoted, output captured in files.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch.h"

namespace run_program {

namespace fs = std::filesystem;

struct RunResult {
    int code = -1;  // exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void spit(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// One shell word. A quote inside ends the quoted text, adds an escaped quote
// and starts a new one, so no path can change what the command does.
inline std::string quote(const std::string& s) {
    std::string q(1, '\'');
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// An empty folder `name` inside the running test's own folder.
inline fs::path scratch(const std::string& name) { return test_scratch::scratch(name); }

// Runs `program` in `dir` with the environment assignments `env` (shell
// words, already quoted where needed; they may end with `env -u NAME` to
// take a variable away) and the arguments; its standard output and error
// are kept in dir/out.txt and dir/err.txt. A window opens on SDL's offscreen
// driver with its own software renderer: the same pictures on every
// machine, and no GL library whose start-up allocations the leak checker
// would blame on us. Sound goes to the dummy device unless `env` names
// another.
inline RunResult run(const fs::path& dir, const std::string& env, const std::string& program,
                     const std::vector<std::string>& args) {
    std::string cmd = "cd ";
    cmd.append(quote(dir.string()));
    cmd.append(" && SDL_VIDEO_DRIVER=offscreen SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ");
    if (env.find("SDL_AUDIO_DRIVER") == std::string::npos) cmd.append("SDL_AUDIO_DRIVER=dummy ");
    cmd.append(env).append(" ").append(quote(program));
    for (const std::string& a : args) cmd.append(" ").append(quote(a));
    cmd.append(" >out.txt 2>err.txt");
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

#ifdef TARN_BINARY
// The built program (TARN_BINARY), run as above.
inline RunResult run_tarn(const fs::path& dir, const std::string& env, const std::vector<std::string>& args) {
    return run(dir, env, TARN_BINARY, args);
}
#endif

}  // namespace run_program
