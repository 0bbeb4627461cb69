// test_e2e_net.cpp: network games of three grimward processes on loopback, each in its own copy
// of the sample content with `networked 1`: a host and two joiners meet through the connection
// dialog or through the lobby setting, chat, the host's close starts the game for all, and the
// start-up handshake hands out the player numbers before every machine runs its frames. The
// session port comes from the test's process id, so parallel runs do not meet.
#include <gtest/gtest.h>

#include "tests/testutil.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using testutil::readfile;

int occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) n++;
    return n;
}

// One grimward process in its own content folder.
struct Peer
{
    fs::path dir;
    std::vector<std::string> env;
    pid_t pid = -1;

    Peer(const std::string& name, const std::string& script, int port)
    {
        dir = fs::temp_directory_path() /
              ("gw_net_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(GW_CONTENT_DIR, dir, fs::copy_options::recursive);
        std::string settings = readfile(dir / "game.txt");
        size_t at = settings.find("networked 0");
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) settings.replace(at, 11, "networked 1");
        std::ofstream(dir / "game.txt", std::ios::binary) << settings;
        std::ofstream(dir / "script.txt", std::ios::binary) << script;
        env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
               "ALSOFT_DRIVERS=null",   "PLATFORM_CLOCKSTEP=33",
               "GRIMWARD_DEBUGTRACE=1", "PLATFORM_SCRIPT=script.txt",
               "PLATFORM_FRAMES=30",    "PLATFORM_NETPORT=" + std::to_string(port)};
    }
    void start()
    {
        pid = fork();
        if (pid == 0)
        {
            if (chdir(dir.c_str()) != 0) _exit(126);
            for (std::string& e : env) putenv(e.data());
            if (!std::freopen("stdout.txt", "w", stdout) || !std::freopen("stderr.txt", "w", stderr))
                _exit(126);
            execl(GW_GRIMWARD, GW_GRIMWARD, (char*)nullptr);
            _exit(127);
        }
    }
    // The exit code, or -1 when the process did not end normally within the time.
    int wait(std::chrono::steady_clock::time_point until)
    {
        int status = 0;
        for (;;)
        {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0) return -1;
            if (std::chrono::steady_clock::now() > until)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << dir << " did not end";
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const { return readfile(dir / "debug.log"); }
    void cleanup()
    {
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
};

int testport(int offset)
{
    return 20000 + (int)(getpid() % 10000) * 4 + offset;
}

// Runs a host and two joiners to their end and checks the chat and the start on every one.
void threepeers(const std::string& hostscript, const std::string& joinerscript, int port,
                const std::vector<std::string>& hostenv, const std::vector<std::string>& joinerenv)
{
    Peer host("host", hostscript, port);
    Peer a("a", joinerscript + "0 dialog text 1001 wordalpha\n0 dialog 1002\n", port);
    Peer b("b", joinerscript + "0 dialog text 1001 wordbeta\n0 dialog 1002\n", port);
    host.env.insert(host.env.end(), hostenv.begin(), hostenv.end());
    for (Peer* p : {&a, &b}) p->env.insert(p->env.end(), joinerenv.begin(), joinerenv.end());
    host.start();
    a.start();
    b.start();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    EXPECT_EQ(host.wait(until), 0);
    EXPECT_EQ(a.wait(until), 0);
    EXPECT_EQ(b.wait(until), 0);
    std::string hl = host.log();
    EXPECT_EQ(occurrences(hl, "dialog log: \""), 2) << hl;
    EXPECT_EQ(occurrences(hl, "\" has joined"), 2);
    EXPECT_NE(hl.find(">\twordalpha"), std::string::npos);
    EXPECT_NE(hl.find(">\twordbeta"), std::string::npos);
    EXPECT_NE(hl.find("\n i am host"), std::string::npos);
    // The handshake: numbers 2 and 3 handed out once each, one to each joiner, then all released.
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 2"), 1);
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 3"), 1);
    EXPECT_EQ(occurrences(hl, "\n go call startgame2"), 1);
    std::string numbers;
    for (Peer* p : {&a, &b})
    {
        std::string l = p->log();
        EXPECT_NE(l.find("\n i am not host"), std::string::npos) << p->dir;
        EXPECT_NE(l.find("got app message start game"), std::string::npos) << p->dir;
        EXPECT_NE(l.find("cancelled it"), std::string::npos) << p->dir;
        EXPECT_EQ(occurrences(l, "\n requesting player no"), 1) << p->dir;
        EXPECT_EQ(occurrences(l, "\n send ready to run"), 1) << p->dir;
        for (const char* n : {"2", "3"})
            if (l.find(std::string("\n player no is ") + n) != std::string::npos) numbers += n;
    }
    EXPECT_TRUE(numbers == "23" || numbers == "32") << numbers;
    for (Peer* p : {&host, &a, &b}) p->cleanup();
}
} // namespace

TEST(NetworkGame, ThreePeersMeetThroughTheDialogChatAndStart)
{
    threepeers("0 dialog select 1003 1\n0 dialog 1005\n"
               "0 dialog wait 1000 wordalpha\n0 dialog wait 1000 wordbeta\n0 dialog cancel\n",
               "0 dialog select 1003 1\n0 dialog select 1004 0\n0 dialog 1006\n", testport(0), {}, {});
}

TEST(NetworkGame, ThreePeersMeetThroughTheLobbySetting)
{
    int port = testport(1);
    threepeers("0 dialog wait 1000 wordalpha\n0 dialog wait 1000 wordbeta\n0 dialog cancel\n", "", port,
               {"PLATFORM_LOBBY=host"}, {"PLATFORM_LOBBY=join:127.0.0.1:" + std::to_string(port)});
}
