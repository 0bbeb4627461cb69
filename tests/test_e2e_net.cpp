// test_e2e_net.cpp: network games of three grimward processes on loopback, each in its own copy
// of the sample content with `networked 1`: a host and two joiners meet through the connection
// dialog or through the lobby setting, chat, the host's close starts the game for all, and the
// start-up handshake hands out the player numbers before every machine runs its frames. The
// session port comes from the test's process id, so parallel runs do not meet. Every wait is on
// what the processes show, with a time limit, and a process still running when a test ends is
// killed. With GW_NET_HOSTSTALL=MS the host is stopped for five seconds MS milliseconds after it
// starts, as a loaded machine stalls it (tests/net_stallcheck.sh runs them so).
#include <gtest/gtest.h>

#include "tests/testutil.h"

#include "net/connection.h"
#include "platform/session.h"
#include "platform/thread.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

using Clock = std::chrono::steady_clock;

// Polls until `done` holds or the time is up; true when it holds.
template <class Done> bool waitfor(Clock::time_point until, Done done)
{
    while (!done())
    {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One grimward process in its own content folder; one still running when the peer goes (a test
// ending on a failed assertion, say) is killed.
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
    ~Peer() { end(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    // Kills the process when it still runs.
    void end()
    {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    // The exit code, or -1 when the process did not end normally within the time.
    int wait(Clock::time_point until)
    {
        if (pid <= 0) return -1;
        int status = 0;
        for (;;)
        {
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0)
            {
                pid = -1; // not a child of ours any more: never signal that id again
                return -1;
            }
            if (Clock::now() > until)
            {
                end();
                ADD_FAILURE() << dir << " did not end";
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Asks the process to close its window, as the desktop does at log-out; it then shuts down
    // as File > Exit does.
    void close()
    {
        if (pid > 0) kill(pid, SIGTERM);
    }
    std::string log() const { return readfile(dir / "debug.log"); }
    // The highest step of the state dump so far, -1 before its first line.
    int laststep() const
    {
        std::istringstream in(readfile(dir / "dump.txt"));
        int last = -1;
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) last = std::max(last, std::atoi(line.c_str()));
        return last;
    }
    void cleanup()
    {
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
};

int testport(int offset)
{
    return 20000 + (int)(getpid() % 10000) * 4 + offset;
}

// With GW_NET_HOSTSTALL=MS: the host stopped for five seconds from MS milliseconds after its
// start. Made right after the host starts, after the host's peer, so that it ends first: a stall
// still running then is cut short and the host let go on before it is killed.
struct HostStall
{
    pid_t pid;
    std::atomic<bool> done{false};
    std::thread thread;

    explicit HostStall(pid_t host) : pid(host)
    {
        const char* v = std::getenv("GW_NET_HOSTSTALL");
        if (!v || !*v || pid <= 0) return;
        const int at = std::atoi(v);
        thread = std::thread(
            [this, at]
            {
                if (!sleep(at)) return;
                kill(pid, SIGSTOP);
                sleep(5000);
                kill(pid, SIGCONT);
            });
    }
    ~HostStall()
    {
        done = true;
        if (thread.joinable()) thread.join();
    }
    // Sleeps ms in short slices; false when the stall was called off first.
    bool sleep(int ms)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until)
        {
            if (done) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

// Starts the joiners once the host has its session and opens its chat window (it writes "i am
// host" just before): a chat line or a join that arrives before the window is open is dropped, as
// the session's chat drops it. False when the host never got so far.
bool hostthenjoiners(Peer& host, const std::vector<Peer*>& joiners, Clock::time_point until)
{
    if (!waitfor(until, [&] { return host.log().find("\n i am host") != std::string::npos; })) return false;
    for (Peer* p : joiners) p->start();
    return true;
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
    const auto until = Clock::now() + std::chrono::seconds(120);
    host.start();
    HostStall stall(host.pid);
    ASSERT_TRUE(hostthenjoiners(host, {&a, &b}, until)) << host.log();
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

namespace
{
// One line of a state dump: the step, then where a creature stands.
struct DumpLine
{
    int step, slot, type, room;
    float x, y, z;
    std::string where; // every field but the step, as written
};

std::vector<DumpLine> readdump(const fs::path& path)
{
    std::vector<DumpLine> out;
    std::istringstream in(readfile(path));
    for (std::string line; std::getline(in, line);)
    {
        DumpLine d;
        std::istringstream l(line);
        if (!(l >> d.step >> d.slot >> d.type >> d.room >> d.x >> d.y >> d.z)) continue;
        d.where = line.substr(line.find(' ') + 1);
        out.push_back(d);
    }
    return out;
}

// Every creature of a joiner's last dumped frame (three at least) stands where the host had it at
// one of the host's frames.
void expectlastframeonthehost(const std::vector<DumpLine>& hostdump, const std::vector<DumpLine>& joinerdump)
{
    ASSERT_FALSE(hostdump.empty());
    ASSERT_FALSE(joinerdump.empty());
    std::map<std::string, int> hostplaces;
    for (const DumpLine& d : hostdump) hostplaces[d.where]++;
    const int last = joinerdump.back().step;
    int shown = 0;
    for (const DumpLine& d : joinerdump)
        if (d.step == last)
        {
            shown++;
            EXPECT_TRUE(hostplaces.count(d.where)) << "creature " << d.where << " at step " << last;
        }
    EXPECT_GE(shown, 3);
}

int playernumber(const std::string& log)
{
    const std::string said = "\n player no is ";
    size_t at = log.find(said);
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + said.size());
}
} // namespace

// Play: through the lobby setting and the accepting menus into the first world. One joiner holds
// the left button from early in its play until it is killed (its creature walks forward on the
// host, which runs the world); the kill waits for the host's dump to show the walk. The host and
// the other joiner play on until the other joiner's dump shows the walk and the host has run well
// past the kill, and are then closed. The other joiner shows only what the host sent. Each machine
// counts its own frames, at its own pace, so no step here waits on a frame count: the frame limit
// is only a bound far beyond any run.
TEST(NetworkGame, ThreePeersPlayAndOneVanishes)
{
    const int port = testport(2), frames = 6000;
    const std::string play = "20 key enter down\n24 key enter up\n";
    Peer host("host", "0 dialog wait 1000 wordalpha\n0 dialog wait 1000 wordbeta\n0 dialog cancel\n" + play,
              port);
    // The held button sends its gesture every frame, so the walk starts as soon as the host's copy
    // of the creature has landed, however far the host is behind.
    Peer a("a", "0 dialog text 1001 wordalpha\n0 dialog 1002\n" + play + "120 button 0 down\n", port);
    Peer b("b", "0 dialog text 1001 wordbeta\n0 dialog 1002\n" + play, port);
    const std::string join = "PLATFORM_LOBBY=join:127.0.0.1:" + std::to_string(port);
    for (Peer* p : {&host, &a, &b})
    {
        p->env.push_back("PLATFORM_FRAMES=" + std::to_string(frames));
        p->env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
        p->env.push_back("GW_STATEDUMP=dump.txt");
        p->env.push_back(p == &host ? "PLATFORM_LOBBY=host" : join);
    }
    const auto until = Clock::now() + std::chrono::seconds(200);
    host.start();
    HostStall stall(host.pid);
    ASSERT_TRUE(hostthenjoiners(host, {&a, &b}, until)) << host.log();
    // How far a slot walked along z in a dump: from its first line to its last.
    auto walkedin = [](const Peer& p, int slot)
    {
        bool seen = false;
        float first = 0, last = 0;
        for (const DumpLine& d : readdump(p.dir / "dump.txt"))
            if (d.slot == slot)
            {
                if (!seen) first = d.z;
                seen = true;
                last = d.z;
            }
        return seen ? last - first : 0.0f;
    };
    ASSERT_TRUE(waitfor(until, [&] { return playernumber(a.log()) != 0; })) << a.log();
    const int na = playernumber(a.log());
    ASSERT_TRUE(waitfor(until, [&] { return walkedin(host, na) >= 80.0f; }))
        << "the host's copy walked " << walkedin(host, na);
    const int killedat = host.laststep();
    a.end();
    ASSERT_TRUE(waitfor(until, [&] { return walkedin(b, na) > 60.0f && host.laststep() >= killedat + 100; }))
        << "the other joiner saw a walk of " << walkedin(b, na) << "; the host is at step " << host.laststep()
        << " after the kill at " << killedat;
    b.close();
    EXPECT_EQ(b.wait(until), 0);
    host.close();
    EXPECT_EQ(host.wait(until), 0);

    std::string hl = host.log(), al = a.log(), bl = b.log();
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 2"), 1);
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 3"), 1);
    const int nb = playernumber(bl);
    EXPECT_TRUE((na == 2 && nb == 3) || (na == 3 && nb == 2)) << na << " " << nb;

    // Every creature of the other joiner's last dumped frame stands where the host had it at one
    // of the host's frames.
    const std::vector<DumpLine> bd = readdump(b.dir / "dump.txt");
    ASSERT_NO_FATAL_FAILURE(expectlastframeonthehost(readdump(host.dir / "dump.txt"), bd));

    // In the other joiner's dump, the vanished joiner's creature walked forward, well beyond any
    // shift of the others across the floor.
    std::map<int, DumpLine> first, lastseen;
    for (const DumpLine& d : bd)
    {
        if (!first.count(d.slot)) first[d.slot] = d;
        lastseen[d.slot] = d;
    }
    ASSERT_TRUE(first.count(na));
    const float walked = lastseen[na].z - first[na].z;
    float othershift = 0;
    for (auto& [slot, d] : first)
        if (slot != na)
            othershift = std::max(othershift, std::hypot(lastseen[slot].x - d.x, lastseen[slot].z - d.z));
    std::printf("walked %.1f; the others shifted at most %.1f\n", walked, othershift);
    EXPECT_GT(walked, 30.0f);
    EXPECT_GT(walked, 2.0f * othershift) << othershift;
    for (Peer* p : {&host, &a, &b}) p->cleanup();
}

namespace
{
// A peer that speaks the session but not the game: it joins the host at 127.0.0.1, and answers
// nothing; the test makes it send what it likes.
struct RoguePeer
{
    PsesService* s = nullptr;
    PthrEvent* event = nullptr;
    uint32_t id = 0;
    std::vector<uint32_t> joined; // the players whose joins it saw

    bool join(int port)
    {
        static const uint8_t udp[4] = {'u', 'd', 'p', 0};
        s = PSES_create();
        event = PTHR_createevent();
        if (!s || PSES_initialize(s, udp, sizeof udp) != DP_OK) return false;
        if (PSES_joinaddress(s, NET_applicationguid, "127.0.0.1", port, 20000) != DP_OK) return false;
        return PSES_createplayer(s, "rogue", false, event, &id) == DP_OK;
    }
    // Takes whatever waits, noting the joins.
    void drain()
    {
        std::vector<uint8_t> buffer(PSES_MAXMESSAGE);
        for (;;)
        {
            uint32_t from = 0, size = (uint32_t)buffer.size();
            if (PSES_receive(s, &from, buffer.data(), &size) != DP_OK) return;
            uint32_t type = 0, who = 0;
            if (from == 0 && size >= 8)
            {
                std::memcpy(&type, buffer.data(), 4);
                std::memcpy(&who, buffer.data() + 4, 4);
                if (type == PSES_SYS_CREATEPLAYER) joined.push_back(who);
            }
        }
    }
    ~RoguePeer()
    {
        if (s) PSES_release(s);
        if (event) PTHR_closeevent(event);
    }
};
} // namespace

// A joined peer sends one game message with no body at all, to everyone; it then asks for a
// number as the game does. The host still hears the honest joiner, hands out both numbers, plays
// to its frame limit and exits 0, and the honest joiner plays on the host's states.
TEST(NetworkGame, AnEmptyMessageFromAJoinedPeerStopsNobody)
{
    // The host runs on well past the joiner, so that the joiner's walk lands within the host's
    // frames however the two processes' speeds differ.
    const int port = testport(3), frames = 260, hostframes = 420;
    const std::string play = "20 key enter down\n24 key enter up\n";
    Peer host("host", "0 dialog wait 1000 wordalpha\n0 dialog cancel\n" + play, port);
    Peer a("a", "0 dialog text 1001 wordalpha\n0 dialog 1002\n" + play + "150 button 0 down\n", port);
    const std::string join = "PLATFORM_LOBBY=join:127.0.0.1:" + std::to_string(port);
    for (Peer* p : {&host, &a})
    {
        p->env.push_back("PLATFORM_FRAMES=" + std::to_string(p == &host ? hostframes : frames));
        p->env.push_back("GRIMWARD_MENUAUTOACCEPT=1");
        p->env.push_back("GW_STATEDUMP=dump.txt");
        p->env.push_back(p == &host ? "PLATFORM_LOBBY=host" : join);
    }
    const auto until = Clock::now() + std::chrono::seconds(150);
    host.start();
    HostStall stall(host.pid);
    RoguePeer rogue;
    ASSERT_TRUE(rogue.join(port));
    ASSERT_TRUE(hostthenjoiners(host, {&a}, until)) << host.log();
    // Once the honest joiner is in, the empty message goes to everyone, the host relaying it.
    while (rogue.joined.empty() && Clock::now() < until)
    {
        rogue.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(rogue.joined.empty());
    ASSERT_EQ(PSES_send(rogue.s, rogue.id, PSES_ALLPLAYERS, nullptr, 0, true), DP_OK);
    const uint8_t ask[9] = {2, 0, 0, 0, 'a', 0, 0, 0, 0};
    ASSERT_EQ(PSES_send(rogue.s, rogue.id, PSES_SERVERPLAYER, ask, sizeof ask, true), DP_OK);
    {
        // The rogue keeps taking what comes while the others play to their ends.
        std::atomic<bool> ended{false};
        std::thread drainer(
            [&]
            {
                while (!ended)
                {
                    rogue.drain();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
        EXPECT_EQ(host.wait(until), 0);
        EXPECT_EQ(a.wait(until), 0);
        ended = true;
        drainer.join();
    }

    std::string hl = host.log(), al = a.log();
    EXPECT_NE(hl.find(">\twordalpha"), std::string::npos) << hl;
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 2"), 1);
    EXPECT_EQ(occurrences(hl, "\n giveplayerno is 3"), 1);
    EXPECT_EQ(occurrences(hl, "never asked for a number"), 0);
    EXPECT_EQ(occurrences(al, "\n send ready to run"), 1) << al;
    // The honest joiner played on the host's states: every creature of its last dumped frame
    // stands where the host had it at one of the host's frames.
    const int na = playernumber(al);
    EXPECT_TRUE(na == 2 || na == 3) << na;
    ASSERT_NO_FATAL_FAILURE(
        expectlastframeonthehost(readdump(host.dir / "dump.txt"), readdump(a.dir / "dump.txt")));
    for (Peer* p : {&host, &a}) p->cleanup();
}
