// Tests of the allocator pair, its slot table and the trace log.
#include "core/oswin.h"
#include "core/settings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "tests/testutil.h"
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

using testutil::readfile;

// Tracking on, a fresh slot table and a log in a folder of the test's own.
class Tracked : public ::testing::Test
{
  protected:
    fs::path dir;
    fs::path logfile;
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders, and the removal below clears whatever an earlier process with the same id left
        // behind.
        dir = fs::temp_directory_path() / ("gw_oswin_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        logfile = dir / "debug.log";
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(LOG_open(logfile.c_str()));
        OSWIN_clearslots();
        memorytracking = 1;
    }
    void TearDown() override
    {
        // Blocks left behind by a test are released straight to the heap, not through oswin_free.
        // A test that plants a pointer which is not a live heap block, or the same block twice,
        // must therefore empty those slots before it ends.
        for (AllocSlot& s : mallocslots)
            if (s.block) free(s.block);
        // This comes after the loop, which needs the pointers that clearing wipes.
        OSWIN_clearslots();
        memorytracking = 0;
        LOG_close();
        fs::remove_all(dir);
    }
    // Reads the file from disk at each call, so a test sees only what has already left the log's
    // buffer.
    std::string log() { return readfile(logfile); }
    // Gives the lowest slot holding p, or -1 if none does. A null p would match the first empty
    // slot.
    int slotof(void* p)
    {
        for (int s = 0; s < MAXMALLOCSLOTS; s++)
            if (mallocslots[s].block == p) return s;
        return -1;
    }
};

TEST_F(Tracked, FreedSlotIsTheNextOneTaken)
{
    void* a = oswin_malloc("a", 16);
    void* b = oswin_malloc("b", 16);
    void* c = oswin_malloc("c", 16);
    EXPECT_EQ(slotof(a), 0);
    EXPECT_EQ(slotof(b), 1);
    EXPECT_EQ(slotof(c), 2);
    EXPECT_EQ(mallocnum, 3);

    oswin_free(b);
    EXPECT_EQ(mallocnum, 2);
    EXPECT_EQ(mallocslots[1].block, nullptr);
    EXPECT_EQ(mallocslots[0].block, a);
    EXPECT_EQ(mallocslots[2].block, c);

    // Slot 1 is the only gap below slot 3, so landing there shows that the search starts from the
    // bottom and does not append.
    void* d = oswin_malloc("d", 8);
    EXPECT_EQ(slotof(d), 1);
    EXPECT_STREQ(mallocslots[1].label, "d");
    EXPECT_EQ(mallocnum, 3);

    std::string text = log();
    EXPECT_NE(text.find("\nTryin b mall, 16 b"), std::string::npos);
    // The third block sits in slot 2 and brings the count to 3: slots are numbered from 0, and the
    // count is logged after the change.
    EXPECT_NE(text.find("ok, s 2 = "), std::string::npos);
    EXPECT_NE(text.find("(num = 3)"), std::string::npos);
    EXPECT_NE(text.find("\nTry Free 1, b, ptr "), std::string::npos);
    EXPECT_NE(text.find("ok. (num = 2)"), std::string::npos);
    oswin_free(a);
    oswin_free(c);
    oswin_free(d);
    EXPECT_EQ(mallocnum, 0);
}

TEST_F(Tracked, NullFreeOnlyWarns)
{
    void* a = oswin_malloc("a", 4);
    oswin_free(nullptr);
    EXPECT_EQ(mallocnum, 1);
    EXPECT_EQ(mallocslots[0].block, a);
    EXPECT_NE(log().find("\nWARNING : Trying to free a NULL pointer."), std::string::npos);
    oswin_free(a);
}

TEST_F(Tracked, LongLabelIsCutTo127)
{
    std::string label(200, 'x');
    void* a = oswin_malloc(label.c_str(), 4);
    // Building a string from the label also checks that a terminator follows the 127 kept
    // characters.
    EXPECT_EQ(std::string(mallocslots[0].label), std::string(127, 'x'));
    oswin_free(a);
}

TEST_F(Tracked, FullTableReturnsUntrackedBlockThatStillFrees)
{
    // Every slot taken (by a marker, not a real block).
    static char marker;
    // Only the pointers are set, not mallocnum, which is why the count is still expected to be 0
    // below.
    for (AllocSlot& s : mallocslots) s.block = &marker;
    void* extra = oswin_malloc("extra", 32);
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(log().find("WARNING : No empty oswin_malloc slots"), std::string::npos);
    EXPECT_EQ(mallocnum, 0);
    EXPECT_EQ(OSWIN_untrackedcount(), 1);
    // The marker is not heap memory, so it must be gone before TearDown frees what the slots hold.
    for (AllocSlot& s : mallocslots) s.block = nullptr;

    oswin_free(extra); // under the sanitizers a leak or a bad free would show
    std::string text = log();
    size_t warn = text.find("\nWARNING : pointer ");
    ASSERT_NE(warn, std::string::npos);
    EXPECT_NE(text.find(" not found - trying normal free...", warn), std::string::npos);
    EXPECT_NE(text.find("and it worked.", warn), std::string::npos);
    EXPECT_EQ(OSWIN_untrackedcount(), 0);
}

TEST_F(Tracked, BlockLiveWhenTheTableIsClearedStillFrees)
{
    void* a = oswin_malloc("early", 24);
    // Clearing empties the slots but must not forget the live block: the free below succeeds only
    // if the block is still known as untracked, since a pointer known nowhere is not released.
    OSWIN_clearslots();
    EXPECT_EQ(mallocslots[0].block, nullptr);
    EXPECT_EQ(mallocnum, 0);
    // Remembering the log's length lets the checks look only at what the next free writes.
    size_t before = log().size();
    oswin_free(a); // the leak check of the sanitizer build shows a block left unreleased
    std::string tail = log().substr(before);
    EXPECT_NE(tail.find("not found - trying normal free..."), std::string::npos);
    EXPECT_NE(tail.find("and it worked."), std::string::npos);
    EXPECT_EQ(OSWIN_untrackedcount(), 0);
}

TEST_F(Tracked, DoubleFreeIsNotReleasedTwice)
{
    void* a = oswin_malloc("a", 24);
    oswin_free(a);
    size_t before = log().size();
    oswin_free(a); // a second release would be a heap fault under the sanitizers
    std::string tail = log().substr(before);
    EXPECT_NE(tail.find("not found"), std::string::npos);
    EXPECT_EQ(tail.find("and it worked."), std::string::npos);
    EXPECT_EQ(mallocnum, 0);
}

TEST_F(Tracked, SeveralSlotsHoldingOneBlockFreeTheHighest)
{
    void* a = oswin_malloc("a", 8);
    mallocslots[5].block = a;
    snprintf(mallocslots[5].label, sizeof mallocslots[5].label, "copy");
    // Raised by hand to match the two occupied slots, since the second was filled without
    // oswin_malloc.
    mallocnum++;
    oswin_free(a);
    EXPECT_EQ(mallocslots[5].block, nullptr);
    EXPECT_EQ(mallocslots[0].block, a); // stale entry left; cleared so TearDown does not free it
    mallocslots[0].block = nullptr;
    EXPECT_NE(log().find("Try Free 5, copy, ptr"), std::string::npos);
}

TEST_F(Tracked, UnfreedReportListsLiveSlotsAndCount)
{
    void* a = oswin_malloc("mesh->vertices", 8);
    void* b = oswin_malloc("triggers", 8);
    oswin_free(a);
    oswin_listunfreed();
    std::string text = log();
    size_t head = text.find("\n\n\nUnfreed memory blocks\n");
    ASSERT_NE(head, std::string::npos);
    EXPECT_NE(text.find("\nSlot 1, triggers, pointer ", head), std::string::npos);
    // Searching from the heading keeps earlier log lines out of the check; slot 0 was freed, so
    // the report must skip it.
    EXPECT_EQ(text.find("\nSlot 0,", head), std::string::npos);
    EXPECT_NE(text.find("\n\nDone\n 1 items found.\n", head), std::string::npos);

    oswin_free(b);
    size_t before = log().size();
    oswin_listunfreed();
    std::string again = log().substr(before);
    EXPECT_EQ(again, "\n\n\nUnfreed memory blocks\n\n\nDone\n 0 items found.\n");
}

TEST_F(Tracked, TrackingOffIsTheBareHeap)
{
    memorytracking = 0;
    size_t before = log().size();
    void* a = oswin_malloc("a", 8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mallocslots[0].block, nullptr);
    oswin_free(a);
    oswin_free(nullptr);
    oswin_listunfreed();
    // An unchanged length proves that even the null free and the report stay silent with tracking
    // off.
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(mallocnum, 0);
}

TEST_F(Tracked, LogIsCompleteAfterEveryWriterAndSurvivesAFailedReopen)
{
    LOG_printf("\nfirst %d", 1);
    EXPECT_EQ(log(), "\nfirst 1");
    LOG_write("\nsecond");
    LOG_write(" part");
    LOG_flush();
    EXPECT_EQ(log(), "\nfirst 1\nsecond part");

    // The folder goes away: the reopen fails and later writers must not crash.
    fs::remove_all(dir);
    LOG_printf("\nlost");
    EXPECT_EQ(debuglog, nullptr);
    LOG_printf("\nlost %s", "again");
    // Slot tracking must keep working with no log open, so the count still returns to 0.
    void* a = oswin_malloc("while closed", 8);
    oswin_free(a);
    EXPECT_EQ(mallocnum, 0);

    // Once the folder is back, the next flush reopens the log and writing goes on.
    fs::create_directories(dir);
    LOG_flush();
    ASSERT_NE(debuglog, nullptr);
    LOG_printf("\nback");
    // The reopened file is new, so it holds only this line; text written while the log was closed
    // is dropped, not kept for later.
    EXPECT_EQ(log(), "\nback");
}
