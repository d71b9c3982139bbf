// Two headless programs playing the stand-in game against each other over
// 127.0.0.1, each with its own player's script, the way two players'
// machines would: they must write the same fingerprints, and the same as
// one local run of both scripts; with the test network simulator in the
// way too. A player who vanishes, two sides that differ and two games that
// go apart end the session with what happened said.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;
using run_program::quote;
using run_program::RunResult;
using run_program::run_tarn;
using run_program::scratch;
using run_program::slurp;
using run_program::spit;

const char* DATE = "2024-05-06-07-08-09-1";

// A UDP port nobody holds right now, chosen by the system.
int free_port() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

// Player 1 coins and starts, then runs right firing; player 2 coins, joins
// with start, weaves and bombs. The merged script is the same game for one
// machine (player 2's words with a 2).
const char* P1 =
    "305 310 coin1\n"
    "355 360 start1\n"
    "361 420 right a\n"
    "421 470 up a\n"
    "471 600 right a\n";
const char* P2 =
    "320 325 coin1\n"
    "380 385 start1\n"
    "400 430 up a\n"
    "431 440 down b\n"
    "441 470 left a\n"
    "471 520 up\n"
    "521 600 right a\n";
const char* MERGED =
    "305 310 coin1\n"
    "355 360 start1\n"
    "361 420 right a\n"
    "421 470 up a\n"
    "471 600 right a\n"
    "320 325 coin2\n"
    "380 385 start2\n"
    "400 430 up2 a2\n"
    "431 440 down2 b2\n"
    "441 470 left2 a2\n"
    "471 520 up2\n"
    "521 600 right2 a2\n";

struct Side {
    fs::path dir;
    std::string env;
    std::vector<std::string> args;
};

Side side(const fs::path& top, const char* name, const std::string& game, const char* script, int frames,
          const std::string& netplay, const std::string& env) {
    Side s{top / name, env, {}};
    fs::create_directories(s.dir);
    spit(s.dir / "script.txt", script);
    s.args = {"--headless", "--roms",   game,   "--frames",     std::to_string(frames), "--date", DATE,
              "--script",   "script.txt", "--fingerprints", "fp.txt", "--netplay", netplay, "--output", "out"};
    return s;
}

struct Pair {
    RunResult host, join;
    double seconds = 0;
};

// Both sides at once; each waits for the other as long as it needs.
Pair play(const Side& host, const Side& join) {
    const auto start = std::chrono::steady_clock::now();
    auto h = std::async(std::launch::async, [&] { return run_tarn(host.dir, host.env, host.args); });
    auto j = std::async(std::launch::async, [&] { return run_tarn(join.dir, join.env, join.args); });
    Pair p{h.get(), j.get()};
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return p;
}

std::string local_run(const fs::path& top, int frames) {
    const fs::path dir = top / "local";
    fs::create_directories(dir);
    spit(dir / "script.txt", MERGED);
    const RunResult r = run_tarn(dir, "", {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", std::to_string(frames),
                                           "--date", DATE, "--script", "script.txt", "--fingerprints", "fp.txt"});
    EXPECT_EQ(r.code, 0) << r.err;
    return slurp(dir / "fp.txt");
}

std::string host_at(int port) { return "host:" + std::to_string(port); }
std::string join_at(int port) { return "join:127.0.0.1:" + std::to_string(port); }

long rollbacks_of(const std::string& out) {
    const size_t at = out.find("rollbacks: ");
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 11, nullptr, 10);
}

TEST(NetRun, TwoProgramsPlayLikeOneMachine) {
    const fs::path top = scratch("pair");
    const int port = free_port();
    ASSERT_NE(port, 0);
    // As fast as the inputs allow: the frames wait only for each other.
    const Side h = side(top, "host", TARN_STANDIN_DIR, P1, 600, host_at(port), "QW_HZ=0");
    const Side j = side(top, "join", TARN_STANDIN_DIR, P2, 600, join_at(port), "QW_HZ=0");
    const Pair p = play(h, j);
    ASSERT_EQ(p.host.code, 0) << p.host.out << p.host.err;
    ASSERT_EQ(p.join.code, 0) << p.join.out << p.join.err;
    EXPECT_NE(p.host.out.find("netplay: player 1, 600 frames confirmed"), std::string::npos) << p.host.out;
    EXPECT_NE(p.join.out.find("netplay: player 2, 600 frames confirmed"), std::string::npos) << p.join.out;
    const std::string host_fp = slurp(h.dir / "fp.txt"), join_fp = slurp(j.dir / "fp.txt");
    ASSERT_FALSE(host_fp.empty());
    EXPECT_EQ(host_fp, join_fp);
    EXPECT_EQ(host_fp, local_run(top, 600));
}

TEST(NetRun, ASlowLossyNetworkStillGivesTheSameFrames) {
    const fs::path top = scratch("lossy");
    const int port = free_port();
    ASSERT_NE(port, 0);
    // 50 ms each way give or take 10, 5 % of the inputs lost, in real time.
    const std::string sim = "QW_NET_SIM=50,10,5,0,7";
    const Side h = side(top, "host", TARN_STANDIN_DIR, P1, 600, host_at(port), sim);
    const Side j = side(top, "join", TARN_STANDIN_DIR, P2, 600, join_at(port), sim);
    const Pair p = play(h, j);
    ASSERT_EQ(p.host.code, 0) << p.host.out << p.host.err;
    ASSERT_EQ(p.join.code, 0) << p.join.out << p.join.err;
    const std::string host_fp = slurp(h.dir / "fp.txt");
    EXPECT_EQ(host_fp, slurp(j.dir / "fp.txt"));
    EXPECT_EQ(host_fp, local_run(top, 600));
    EXPECT_NE(p.host.out.find("input delay 2"), std::string::npos) << p.host.out;
    EXPECT_NE(p.host.out.find("packets lost"), std::string::npos) << p.host.out;
    const long rollbacks = rollbacks_of(p.host.out) + rollbacks_of(p.join.out);
    EXPECT_GT(rollbacks, 0) << p.host.out << p.join.out;
    std::printf("rollbacks seen: host %ld, joiner %ld\n%s%s", rollbacks_of(p.host.out), rollbacks_of(p.join.out),
                p.host.out.c_str(), p.join.out.c_str());
    RecordProperty("rollbacks", static_cast<int>(rollbacks));
}

TEST(NetRun, APlayerWhoVanishesIsNoticedAndTheOtherEndsCleanly) {
    const fs::path top = scratch("vanish");
    const int port = free_port();
    ASSERT_NE(port, 0);
    const Side h = side(top, "host", TARN_STANDIN_DIR, P1, 600, host_at(port), "");
    const Side j = side(top, "join", TARN_STANDIN_DIR, P2, 600, join_at(port), "QW_NET_VANISH=200");
    const Pair p = play(h, j);
    EXPECT_EQ(p.join.code, 3);  // dropped out without a word
    EXPECT_EQ(p.host.code, 1);
    EXPECT_NE(p.host.err.find("Nothing heard from the other player for 3 seconds; the session ends at frame"),
              std::string::npos)
        << p.host.err;
    // The confirmed frames are in the fingerprint file, the same as a
    // local run's first frames.
    const std::string fp = slurp(h.dir / "fp.txt");
    ASSERT_FALSE(fp.empty());
    const std::string local = local_run(top, 600);
    EXPECT_EQ(local.compare(0, fp.size(), fp), 0);
    // 200 frames at 60 a second, then the silence: well under a minute
    // (a generous bound, only to show the wait is not unbounded).
    EXPECT_LT(p.seconds, 60.0);
}

TEST(NetRun, SidesThatDifferAreRefusedWithWhatDiffers) {
    struct Case {
        const char* label;
        std::string join_game;
        std::string join_env;
        std::vector<std::string> join_extra;
        const char* host_says;
    };
    const Case cases[] = {
        {"blood", TARN_STANDIN_DIR, "", {"--blood"}, "Network play: The blood setting differs (off here, on there)"},
        {"game", TARN_DEMO_DIR, "", {}, "Network play: The other player has other game files"},
        {"cheats", TARN_STANDIN_DIR, "QW_DEVMODE=1", {},
         "Network play: Network play needs cheats off on both sides (off here, on there)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path top = scratch(std::string("differ_") + c.label);
        const int port = free_port();
        ASSERT_NE(port, 0);
        const Side h = side(top, "host", TARN_STANDIN_DIR, P1, 100, host_at(port), "");
        Side j = side(top, "join", c.join_game, P2, 100, join_at(port), c.join_env);
        j.args.insert(j.args.end(), c.join_extra.begin(), c.join_extra.end());
        const Pair p = play(h, j);
        EXPECT_EQ(p.host.code, 1);
        EXPECT_EQ(p.join.code, 1);
        EXPECT_NE(p.host.err.find(c.host_says), std::string::npos) << p.host.err;
        EXPECT_NE(p.join.err.find("Network play: "), std::string::npos) << p.join.err;
        EXPECT_FALSE(fs::exists(h.dir / "fp.txt"));
    }
}

TEST(NetRun, GamesThatGoApartAreStoppedWithBothMachinesWritten) {
    const fs::path top = scratch("apart");
    const int port = free_port();
    ASSERT_NE(port, 0);
    // The joiner's machine is spoiled after frame 89, a hashed frame.
    const Side h = side(top, "host", TARN_STANDIN_DIR, P1, 600, host_at(port), "QW_HZ=0");
    const Side j = side(top, "join", TARN_STANDIN_DIR, P2, 600, join_at(port), "QW_HZ=0 QW_NET_DESYNC=89");
    fs::create_directories(h.dir / "out");
    fs::create_directories(j.dir / "out");
    const Pair p = play(h, j);
    EXPECT_EQ(p.host.code, 1);
    EXPECT_EQ(p.join.code, 1);
    EXPECT_NE(p.host.err.find("The games went apart at frame 89"), std::string::npos) << p.host.err;
    EXPECT_NE(p.join.err.find("The games went apart at frame 89"), std::string::npos) << p.join.err;
    for (const fs::path& d : {h.dir, j.dir}) {
        EXPECT_TRUE(fs::exists(d / "out" / "desync-frame89-player1.state")) << d;
        EXPECT_TRUE(fs::exists(d / "out" / "desync-frame89-player2.state")) << d;
    }
    // The two machines are real snapshots that load, and they differ.
    const std::string one = slurp(h.dir / "out" / "desync-frame89-player1.state");
    const std::string two = slurp(h.dir / "out" / "desync-frame89-player2.state");
    EXPECT_NE(one, two);
    const RunResult load = run_tarn(h.dir, "QW_LOAD_STATE=out/desync-frame89-player2.state",
                                    {"--headless", "--roms", TARN_STANDIN_DIR, "--frames", "1"});
    EXPECT_EQ(load.code, 0) << load.err;
}

// A window's run counted in loop iterations (QW_WINDOW_TEST), with its own
// preferences folder; `page` and `script` as the test pages take them.
std::string window_env(const fs::path& dir, long iterations, const char* page, const std::string& script = "") {
    std::string env = "QW_PREF=" + quote((dir / "pref").string() + "/") + " QW_TEST_TEXT=1 QW_WINDOW_TEST=" +
                      quote(std::to_string(iterations) + "," + (dir / "shot.png").string() + "," + page);
    if (!script.empty()) env += " QW_TEST_SCRIPT=" + quote(script);
    return env;
}

TEST(NetRun, TwoWindowsPlayTogetherAndKeepTheirOwnFiles) {
    const fs::path top = scratch("windows");
    const int port = free_port();
    ASSERT_NE(port, 0);
    // Each player's own backup RAM, told apart by its bytes; the joiner's
    // machine is the host's during the session, and its file must still be
    // its own afterwards.
    for (const char* name : {"host", "join"}) fs::create_directories(top / name / "pref");
    spit(top / "host" / "pref" / "sram.bin", std::string(65536, '\x5A'));
    spit(top / "join" / "pref" / "sram.bin", std::string(65536, '\xA5'));
    // The host leaves first: its window closes after fewer loops (a picture
    // of the wait for the other player counts as one).
    Side h{top / "host", window_env(top / "host", 400, "none"),
           {TARN_STANDIN_DIR, "--date", DATE, "--host", std::to_string(port)}};
    Side j{top / "join", window_env(top / "join", 1200, "none"),
           {TARN_STANDIN_DIR, "--date", DATE, "--join", "127.0.0.1:" + std::to_string(port)}};
    const Pair p = play(h, j);
    EXPECT_EQ(p.host.code, 0) << p.host.err;
    EXPECT_EQ(p.join.code, 0) << p.join.err;
    EXPECT_NE(p.host.err.find("netplay: player 1, "), std::string::npos) << p.host.err;
    EXPECT_NE(p.join.err.find("netplay: player 2, "), std::string::npos) << p.join.err;
    // The host quit first and said goodbye.
    EXPECT_NE(p.join.err.find("The other player left the game"), std::string::npos) << p.join.err;
    EXPECT_EQ(slurp(top / "host" / "pref" / "sram.bin"), std::string(65536, '\x5A'));
    EXPECT_EQ(slurp(top / "join" / "pref" / "sram.bin"), std::string(65536, '\xA5'));
}

// A player leaves an online game the way any game is left: the pause menu's
// Back to the start screen, answered Yes. The other player is told, and
// both are on their start screens again. On the way, the settings both
// sides agreed on (slowdown, blood) stay as they are.
TEST(NetRun, LeavingAnOnlineGameFromThePauseMenu) {
    const fs::path top = scratch("leave");
    const int port = free_port();
    ASSERT_NE(port, 0);
    // Escape opens the pause menu; Settings > Game, Slowdown and Blood
    // pressed right; Back; then Yes, one step right of No.
    const std::string script =
        "net w w w w w w w w w w w w w w w w w w w w B go:4 A tab:2 go:60 R go:61 R B go:7 A R A";
    for (const char* name : {"host", "join"}) fs::create_directories(top / name / "pref");
    Side h{top / "host", window_env(top / "host", 300, "script", script),
           {TARN_STANDIN_DIR, "--date", DATE, "--host", std::to_string(port)}};
    Side j{top / "join", window_env(top / "join", 600, "none"),
           {TARN_STANDIN_DIR, "--date", DATE, "--join", "127.0.0.1:" + std::to_string(port)}};
    const Pair p = play(h, j);
    EXPECT_EQ(p.host.code, 0) << p.host.err;
    EXPECT_EQ(p.join.code, 0) << p.join.err;
    EXPECT_NE(p.host.err.find("You left the online game"), std::string::npos) << p.host.err;
    EXPECT_NE(p.join.err.find("The other player left the game"), std::string::npos) << p.join.err;
    const std::string ini = slurp(top / "host" / "pref" / "tarn.ini");
    EXPECT_NE(ini.find("\nturbo=0\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nblood=0\n"), std::string::npos) << ini;
    for (const RunResult* r : {&p.host, &p.join}) {
        EXPECT_NE(r->out.find("text: PLAY ONLINE\n"), std::string::npos) << r->out;
        EXPECT_EQ(r->out.find("text: Online P"), std::string::npos) << "the status line is gone\n" << r->out;
    }
}

// The way a player starts an online game: the start screen's Play online,
// the port or the address typed in, Host or Join. The other side is a
// headless run with its script; when it has played its frames it leaves,
// and the window is back on the start screen, saying so.
TEST(NetRun, PlayOnlineFromTheStartScreen) {
    struct Case {
        const char* what;
        bool window_hosts;
    };
    for (const Case c : {Case{"the window hosts", true}, Case{"the window joins", false}}) {
        SCOPED_TRACE(c.what);
        const fs::path top = scratch(c.window_hosts ? "menu_host" : "menu_join");
        const int port = free_port();
        ASSERT_NE(port, 0);
        const std::string p = std::to_string(port);
        fs::create_directories(top / "window" / "pref");
        // The port typed over the one shown (Backspace four times), or the
        // address typed in; then Host a game or Join a game.
        const std::string script = c.window_hosts
                                       ? "go:122 A go:126 A k:42 k:42 k:42 k:42 t:" + p + " A go:123 A"
                                       : "go:122 A go:125 A t:127.0.0.1:" + p + " A go:124 A";
        Side w{top / "window", window_env(top / "window", 1500, "script", script), {TARN_STANDIN_DIR, "--date", DATE}};
        const Side other = c.window_hosts ? side(top, "headless", TARN_STANDIN_DIR, P2, 400, join_at(port), "QW_HZ=0")
                                          : side(top, "headless", TARN_STANDIN_DIR, P1, 400, host_at(port), "QW_HZ=0");
        const Pair r = c.window_hosts ? play(w, other) : play(other, w);
        const RunResult& window = c.window_hosts ? r.host : r.join;
        const RunResult& headless = c.window_hosts ? r.join : r.host;
        EXPECT_EQ(window.code, 0) << window.err;
        EXPECT_EQ(headless.code, 0) << headless.err;
        EXPECT_NE(window.err.find(c.window_hosts ? "netplay: player 1, " : "netplay: player 2, "), std::string::npos)
            << window.err;
        EXPECT_NE(window.err.find("The other player left the game"), std::string::npos) << window.err;
        // Back on the start screen, where Play online is.
        EXPECT_NE(window.out.find("text: PLAY ONLINE\n"), std::string::npos) << window.out;
        EXPECT_NE(window.out.find("text: QUIT\n"), std::string::npos) << window.out;
        // What was typed is kept for next time.
        const std::string ini = slurp(top / "window" / "pref" / "tarn.ini");
        EXPECT_NE(ini.find(c.window_hosts ? "\nport=" + p + "\n" : "\naddress=127.0.0.1:" + p + "\n"),
                  std::string::npos)
            << ini;
    }
}

// A hosted game nobody joins: the window says where it waits and how to
// give up; Back gives up and the Play online page is there again.
TEST(NetRun, AWaitNobodyAnswersCanBeGivenUp) {
    struct Case {
        const char* what;
        const char* folder;
        const char* script;
        long iterations;
        std::vector<std::string> shown;
    };
    const int port = free_port();
    ASSERT_NE(port, 0);
    const std::string waiting = "text: Waiting for the other player on port " + std::to_string(port) + "…\n";
    const Case cases[] = {
        {"the run ends while it waits", "end", "go:122 A go:123 A", 30, {waiting, "text: Esc or B: cancel\n"}},
        {"Back gives up", "back", "go:122 A go:123 A w w B", 60,
         {"text: PLAY ONLINE\n", "text: Online game cancelled\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch(std::string("wait_") + c.folder);
        fs::create_directories(dir / "pref");
        spit(dir / "pref" / "tarn.ini", "[online]\nport=" + std::to_string(port) + "\n");
        const RunResult r = run_tarn(dir, window_env(dir, c.iterations, "script", c.script),
                                     {TARN_STANDIN_DIR, "--date", DATE});
        EXPECT_EQ(r.code, 0) << r.err;
        for (const std::string& text : c.shown) EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
    }
}

TEST(NetRun, CommandLinesThatCannotPlayAreUsageErrors) {
    const fs::path dir = scratch("usage");
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"--roms", TARN_STANDIN_DIR, "--netplay", "host:7000"}, 2, "Usage:"},
        {{"--headless", "--frames", "5", "--roms", TARN_STANDIN_DIR, "--host"}, 2, "Usage:"},
        {{"--headless", "--frames", "5", "--roms", TARN_STANDIN_DIR, "--netplay", "serve:7000"}, 2,
         "--netplay takes host:PORT or join:ADDRESS:PORT"},
        {{"--headless", "--frames", "5", "--roms", TARN_STANDIN_DIR, "--netplay", "host:7000", "--player", "2"}, 2,
         "The host plays player 1 and the joiner player 2"},
        {{"--headless", "--frames", "5", "--roms", TARN_STANDIN_DIR, "--player", "1"}, 2, "Usage:"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_tarn(dir, "", c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
