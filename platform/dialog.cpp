// dialog.cpp: modal dialogs drawn with ImGui and run with their dialog procedures (with timers
// and messages posted from other threads), the built-in dialog templates, and message boxes (the
// system's box, or a logged line when headless).
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/sdl_internal.h"
#include "platform/system.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Runs modal dialogs as a stack of open dialogs, each driven by its own blocking loop in
// PDLG_dialogbox until its procedure, a key, a scripted answer or the end of the run closes it.
// Each loop pass pumps window messages, ticks timers, hands over posted messages and takes the
// next scripted answer. Procedures reach control state by dialog handle and control id. Drawing
// changes little itself: it queues clicks as actions, which are performed afterwards through the
// procedure. Other threads come in through the posted queue and its lock. Message and question
// boxes stay outside the stack, take answers from the same script, and leave a record of the last
// one shown.
struct ListEntry
{
    std::string text;
    // The caller's own value, handed back by PDLG_listgetdata, which also returns -1 for a missing
    // entry; an entry storing -1 therefore cannot be told from none.
    intptr_t data;
};

// The live state of one control, held at the same index as its PdlgItem in the template. The
// control's kind decides which of the fields matter.
struct ItemState
{
    std::vector<ListEntry> entries;
    // Index into entries, or -1 when nothing is chosen.
    int sel = -1;
    bool checked = false;
    bool enabled = true;
    // Starts as a copy of the template's text and may outgrow the template's fixed buffer, as logs
    // and edit fields do.
    std::string text;
};

using Clock = std::chrono::steady_clock;

struct Timer
{
    int id;
    int period;
    // The earliest moment of the next tick; deliver compares it with the clock, so a tick can come
    // late but not early.
    Clock::time_point due;
};

// One running dialog, created and deleted by the PDLG_dialogbox call that runs it. The items are a
// fixed array, so a pointer from item() stays good for as long as the dialog lives.
struct OpenDialog
{
    PwinHandle handle;
    // A copy, so the caller's template need not outlive the call or stay unchanged.
    PdlgTemplate t;
    PdlgProc proc;
    // Set once by PDLG_enddialog; the dialog's loop watches it, and no commands, ticks or posted
    // messages are sent after it.
    bool ended;
    intptr_t result;
    ItemState items[PDLG_MAXITEMS];
    std::vector<Timer> timers;
};

// A message posted to a dialog, possibly from another thread.
struct Posted
{
    PwinHandle dialog;
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
    // When set, lparam is ignored and the procedure gets a pointer to text instead.
    bool hastext;
    std::string text;
};

// The dialogs and actions lists are not under this lock, so they belong to the thread that runs
// the dialogs.
std::mutex postlock; // the two below
// Lets a posting thread learn whether a dialog is open without touching the dialogs list.
std::set<PwinHandle> openhandles;
std::deque<Posted> posted;
int nexthandle = 100;

// A user's input noted while drawing and carried out later. It names its dialog by handle, not by
// pointer, so one that has closed in between is simply not found.
struct Action
{
    PwinHandle dialog;
    int id;
    // Only 1 is treated apart in perform; whether a press also toggles is decided by the control's
    // kind, so 0 and 2 act alike.
    int kind; // 0 press, 1 list choice (index), 2 check toggle
    int index;
};

// The outermost dialog is first and the innermost last. Dialogs nest strictly, which lets each
// loop remove its own with pop_back.
std::vector<OpenDialog*> dialogs;
std::vector<Action> actions;

int boxcount = 0;
std::string lasttext, lastcaption;
int lasticon = 0;

// Finds a dialog by handle, including one that has ended but is not yet removed, so a procedure
// can still read its controls during PDM_DESTROY.
OpenDialog* find(PwinHandle h)
{
    for (OpenDialog* d : dialogs)
        if (d->handle == h) return d;
    return nullptr;
}

// The first control with the id wins, so controls sharing an id such as -1 all resolve to the
// first of them. On failure kind is left as it was, which is why callers start it at 0.
ItemState* item(PwinHandle h, int id, int* kind = nullptr)
{
    OpenDialog* d = find(h);
    if (!d) return nullptr;
    for (int i = 0; i < d->t.itemcount; i++)
        if (d->t.items[i].id == id)
        {
            if (kind) *kind = d->t.items[i].kind;
            return &d->items[i];
        }
    return nullptr;
}

// Packs the id into the low 16 bits of wparam and the notification above them: id 1003 (0x3EB)
// with notification 1 gives 0x103EB. An ended dialog gets nothing, so when one notification ends
// it the next is dropped.
void sendcommand(OpenDialog* d, int id, int notification)
{
    if (d->ended || !d->proc) return;
    d->proc(d->handle, PWM_COMMAND, (uintptr_t)((id & 0xFFFF) | (notification << 16)), 0);
}

// Performs one control action as the user would: a press, a list choice or a check toggle.
void perform(OpenDialog* d, const Action& a)
{
    int kind = 0;
    ItemState* it = item(d->handle, a.id, &kind);
    if (a.kind == 1)
    {
        if (!it || (kind != PDLG_DROPLIST && kind != PDLG_LISTBOX)) return;
        // An index outside the list leaves the old choice standing, but the notifications below
        // are sent all the same.
        if (a.index >= 0 && a.index < (int)it->entries.size()) it->sel = a.index;
        sendcommand(d, a.id, PLBN_SELCHANGE);
        if (kind == PDLG_DROPLIST) sendcommand(d, a.id, PLBN_SELENDOK);
        return;
    }
    // The toggle comes before the command so that the procedure already reads the new state. The
    // command goes out even when no control has the id, which lets Escape cancel a dialog without
    // a Cancel button.
    if (it && kind == PDLG_CHECKBOX) it->checked = !it->checked;
    sendcommand(d, a.id, 0);
}

// False while a scripted answer must wait: a wait for text not there yet, or a choice in a list
// box that does not have the entry yet.
bool answerready(OpenDialog* d, const PsysScriptEvent& e)
{
    int kind = 0;
    ItemState* it = item(d->handle, e.b, &kind);
    // A missing control counts as not ready, so such a wait holds until its limit runs out.
    if (e.a == PSCR_ANS_WAIT) return it && it->text.find(PSYS_scripttext(e.c)) != std::string::npos;
    // Entry 2 needs at least three entries. A choice in any other kind of control is ready at
    // once.
    if (e.a == PSCR_ANS_SELECT && it && kind == PDLG_LISTBOX) return e.c < (int)it->entries.size();
    return true;
}

// A scripted answer that waits (for a word in a control, for a list entry) holds for at most this
// long: what it waits for may never come (a chat line sent before the chat window opened is
// dropped), and the run must still end.
int waitlimitms = 60000;
Clock::time_point waitingsince; // when the wait now holding began; empty when none holds

// True once the wait now holding has held for its limit: it is then given up, with a line to
// stderr and the trace log, and the answers after it go on without it.
bool waitgivenup(const PsysScriptEvent& e)
{
    const Clock::time_point now = Clock::now();
    // A default time point stands for no wait, so the first check of a wait starts its clock. The
    // loop in PDLG_dialogbox resets it when the wait is over.
    if (waitingsince == Clock::time_point()) waitingsince = now;
    // The comparison is strict, so a limit of 0 gives up at the first check.
    if (now - waitingsince < std::chrono::milliseconds(waitlimitms)) return false;
    const std::string line =
        e.a == PSCR_ANS_WAIT ? std::string("dialog wait gave up: ") + PSYS_scripttext(e.c)
                             : "dialog select gave up: " + std::to_string(e.b) + " " + std::to_string(e.c);
    std::fprintf(stderr, "%s\n", line.c_str());
    PSYS_log(("\n" + line).c_str());
    return true;
}

// Applies one scripted answer to the innermost dialog.
void applyanswer(OpenDialog* d, const PsysScriptEvent& e)
{
    // A wait that has been met has done its work; it is consumed with no effect on the dialog.
    if (e.a == PSCR_ANS_WAIT) return;
    if (e.a == PSCR_ANS_TEXT)
    {
        // Typed text replaces what the control held and sends no command to the procedure.
        PDLG_setitemtext(d->handle, e.b, PSYS_scripttext(e.c));
        return;
    }
    // Anything but a selection becomes a press of control e.b; the index is then unused.
    Action a = {d->handle, e.b, e.a == PSCR_ANS_SELECT ? 1 : 0, e.c};
    perform(d, a);
}

bool hasokcontrol(const OpenDialog* d)
{
    for (int i = 0; i < d->t.itemcount; i++)
        if (d->t.items[i].id == PID_OK) return true;
    return false;
}

// Sends the due timer ticks and the posted messages to the dialog's procedure.
void deliver(OpenDialog* d)
{
    Clock::time_point now = Clock::now();
    // Goes by index and rereads the size each time because the procedure may add or kill timers
    // during its tick.
    for (size_t i = 0; i < d->timers.size() && !d->ended; i++)
        if (now >= d->timers[i].due)
        {
            int id = d->timers[i].id;
            // Counted from now, not from the missed due time, so late ticks are not made up: a 100
            // ms timer found 350 ms late ticks once and is next due 100 ms from now. It is set
            // before the call because the procedure may remove the timer.
            d->timers[i].due = now + std::chrono::milliseconds(d->timers[i].period);
            d->proc(d->handle, PDM_TIMER, (uintptr_t)id, 0);
        }
    // Takes one message at a time until none is left for this dialog, so a message the procedure
    // posts to its own dialog from here is delivered in the same pass.
    for (;;)
    {
        Posted p;
        {
            std::lock_guard<std::mutex> hold(postlock);
            // Picks the oldest message for this dialog; messages for the dialogs around it keep
            // their places.
            auto it = posted.begin();
            while (it != posted.end() && it->dialog != d->handle) ++it;
            if (it == posted.end()) return;
            // Moved out so that the lock is released before the procedure runs. The procedure may
            // post messages itself, and taking this mutex twice on one thread would hang.
            p = std::move(*it);
            posted.erase(it);
        }
        // Once the dialog has ended, the rest of its messages are taken off and dropped.
        if (d->ended) continue;
        // The text pointer holds only during this call; a procedure that wants to keep the text
        // must copy it.
        d->proc(d->handle, p.message, p.wparam, p.hastext ? (intptr_t)p.text.c_str() : p.lparam);
    }
}

// A headless dialog's log controls go to stderr and the trace log as it ends, a line each.
void dumplogs(OpenDialog* d)
{
    for (int i = 0; i < d->t.itemcount; i++)
    {
        if (d->t.items[i].kind != PDLG_LOG) continue;
        const std::string& text = d->items[i].text;
        size_t at = 0;
        while (at < text.size())
        {
            // Either character ends a line, so "\r\n" makes an empty piece that the length test
            // below skips: "a\r\nb" gives the lines a and b.
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string::npos) end = text.size();
            if (end > at)
            {
                std::string line = text.substr(at, end - at);
                std::fprintf(stderr, "dialog log: %s\n", line.c_str());
                PSYS_log(("\ndialog log: " + line).c_str());
            }
            at = end + 1;
        }
    }
}
} // namespace

// Must come before any PDLG_additem, since the zeroing also resets the item count. Sizes are in
// dialog units, and a caption too long for its buffer is cut.
void PDLG_begintemplate(PdlgTemplate* t, const char* caption, int w, int h)
{
    if (!t) return;
    std::memset(t, 0, sizeof *t);
    std::snprintf(t->caption, sizeof t->caption, "%s", caption ? caption : "");
    t->w = w;
    t->h = h;
}

// Appends one control. A full template is refused with false and left unchanged. The control's
// position in the template is also its index in the dialog's live state.
bool PDLG_additem(PdlgTemplate* t, int kind, const char* text, int x, int y, int w, int h, int id)
{
    if (!t || t->itemcount < 0 || t->itemcount >= PDLG_MAXITEMS) return false;
    PdlgItem& it = t->items[t->itemcount++];
    it.kind = kind;
    std::snprintf(it.text, sizeof it.text, "%s", text ? text : "");
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.id = id;
    return true;
}

// Builds each template on its first request and keeps it for the life of the program, so the
// caller must not free it. An unknown id gives nullptr.
const PdlgTemplate* PDLG_resourcetemplate(int resourceid)
{
    static PdlgTemplate about, chat, connection;
    static bool built = false, chatbuilt = false, connectionbuilt = false;
    if (resourceid == 101)
    {
        if (!chatbuilt)
        {
            PDLG_begintemplate(&chat, "DirectPlay Chat", 223, 136);
            PDLG_additem(&chat, PDLG_LOG, "", 7, 7, 209, 98, 1000);
            PDLG_additem(&chat, PDLG_EDIT, "", 7, 114, 152, 14, 1001);
            PDLG_additem(&chat, PDLG_DEFBUTTON, "Send", 166, 114, 50, 14, 1002);
            chatbuilt = true;
        }
        return &chat;
    }
    if (resourceid == 102)
    {
        if (!connectionbuilt)
        {
            PDLG_begintemplate(&connection, "Choose A Connection", 170, 159);
            PDLG_additem(&connection, PDLG_DROPLIST, "", 7, 7, 156, 14, 1003);
            PDLG_additem(&connection, PDLG_LISTBOX, "", 7, 27, 156, 104, 1004);
            PDLG_additem(&connection, PDLG_BUTTON, "Host", 7, 138, 46, 14, 1005);
            PDLG_additem(&connection, PDLG_BUTTON, "Join", 62, 138, 46, 14, 1006);
            PDLG_additem(&connection, PDLG_BUTTON, "Cancel", 117, 138, 46, 14, PID_CANCEL);
            connectionbuilt = true;
        }
        return &connection;
    }
    if (resourceid != 142) return nullptr;
    if (!built)
    {
        PDLG_begintemplate(&about, "About", 172, 111);
        PDLG_additem(&about, PDLG_ICON, "", 7, 7, 21, 20, -1);
        PDLG_additem(&about, PDLG_LABEL, "Harrowing Demo", 40, 10, 119, 8, -1);
        PDLG_additem(&about, PDLG_GROUPBOX, "Usage", 7, 31, 158, 52, -1);
        const char* rows[4][2] = {{"<F1>", "About"},
                                  {"<F2>", "Select Driver / Device / Mode"},
                                  {"<Alt+Enter>", "Toggle Fullscreen / Windowed"},
                                  {"<ESC>", "Exit"}};
        // The rows start at y 42, 51, 60 and 69, inside the group box that spans 31 to 83. The key
        // names end at x 53, just left of their descriptions at 60.
        for (int r = 0; r < 4; r++)
        {
            PDLG_additem(&about, PDLG_RIGHTLABEL, rows[r][0], 13, 42 + r * 9, 40, 8, -1);
            PDLG_additem(&about, PDLG_LABEL, rows[r][1], 60, 42 + r * 9, 100, 8, -1);
        }
        PDLG_additem(&about, PDLG_DEFBUTTON, "OK", 115, 90, 50, 14, PID_OK);
        built = true;
    }
    return &about;
}

// A wait already holding is affected too, as the limit is read at each check.
void PDLG_setwaitlimit(int ms)
{
    waitlimitms = ms;
}

// Blocks until the dialog ends and returns the result given to PDLG_enddialog, or -1 for a missing
// or malformed template or no procedure. A procedure may call it again to open a dialog on top,
// which then runs to its end before the outer one goes on.
intptr_t PDLG_dialogbox(const PdlgTemplate* t, PwinHandle owner, PdlgProc proc, intptr_t param)
{
    (void)owner;
    if (!t || !proc || t->itemcount < 0 || t->itemcount > PDLG_MAXITEMS) return -1;
    OpenDialog* d = new OpenDialog();
    d->handle = nexthandle++;
    // Handles count up from 100 and start over there past 0x7FFF0000.
    if (nexthandle > 0x7FFF0000) nexthandle = 100;
    d->t = *t;
    d->proc = proc;
    d->ended = false;
    d->result = 0;
    for (int i = 0; i < t->itemcount; i++) d->items[i].text = t->items[i].text;
    // The dialog is listed and its handle opened for posting before PDM_INITDIALOG, so the
    // procedure can already fill controls, set timers and give the handle to other threads.
    dialogs.push_back(d);
    {
        std::lock_guard<std::mutex> hold(postlock);
        openhandles.insert(d->handle);
    }
    PWIN_internal_dialogwindow(true);
    // The procedure may end the dialog right here; the loop is then never entered, but the
    // teardown still runs.
    proc(d->handle, PDM_INITDIALOG, 0, param);
    bool quit = false;
    int quitcode = 0;
    std::vector<PwinMessage> deferred;
    while (!d->ended)
    {
        PWIN_internal_pump();
        PwinMessage m;
        while (PWIN_internal_take(&m))
        {
            if (m.message == PWM_QUIT)
            {
                // Only noted here: the rest of the queue is still read before the dialog is
                // cancelled.
                quit = true;
                quitcode = (int)m.wparam;
                continue;
            }
            // The owner keeps its window messages; its keys go to the dialog, and its commands,
            // menu-loop and close messages wait until the dialog has ended.
            if (m.message == PWM_KEYDOWN || m.message == PWM_KEYUP) continue;
            if (m.message == PWM_COMMAND || m.message == PWM_ENTERMENULOOP || m.message == PWM_EXITMENULOOP ||
                m.message == PWM_CLOSE)
            {
                // Put back now, the message would be taken again by this same loop, so it is held
                // until the teardown.
                deferred.push_back(m);
                continue;
            }
            PWIN_dispatchmessage(&m);
        }
        if (quit)
        {
            // The procedure hears of the cancel first and may end the dialog with its own result;
            // the next line ends it only if it did not.
            sendcommand(d, PID_CANCEL, 0);
            if (!d->ended) PDLG_enddialog(d->handle, PID_CANCEL);
            break;
        }
        // A limit of 0 or less means none.
        int limit = PSYS_framelimit();
        if (limit > 0 && PSYS_stepcount() >= limit)
        {
            // The run is over: leave the dialog as Cancel would.
            sendcommand(d, PID_CANCEL, 0);
            if (!d->ended) PDLG_enddialog(d->handle, PID_CANCEL);
            break;
        }
        deliver(d);
        // Leaves before an answer is taken, so the next scripted answer is kept for whatever opens
        // next.
        if (d->ended) break;
        PsysScriptEvent e;
        int r = PSYS_takedialoganswer(PSYS_stepcount(), &e);
        if (r == 1 && !answerready(d, e))
        {
            if (waitgivenup(e))
            {
                // Given up: the answer is dropped and the next one taken.
                waitingsince = Clock::time_point();
                continue;
            }
            // The answers after it wait; the pass counts no step, so the run's steps of play do not
            // depend on how long the wait took.
            PSYS_putbackdialoganswer();
            PWIN_internal_redraw();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // No wait holds any more, so the next one gets its full time.
        waitingsince = Clock::time_point();
        if (r == 1)
        {
            applyanswer(d, e);
            // An applied answer counts no step, but the messages, timers and posts are served
            // again before the next one.
            continue;
        }
        if (r == 0 && PWIN_headless())
        {
            if (!hasokcontrol(d))
            {
                // Nothing can accept it: it stays until its procedure ends it.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // A headless dialog with no answer left is accepted.
            sendcommand(d, PID_OK, 0);
            if (!d->ended) PDLG_enddialog(d->handle, PID_OK);
            break;
        }
        // Waiting for a later answer or for the user: this pass counts as a step.
        PSYS_step();
        PWIN_internal_redraw();
        PWIN_internal_idle();
    }
    {
        // Closing the handle and clearing its queue under one hold of the lock means no thread can
        // slip in a message between the two.
        std::lock_guard<std::mutex> hold(postlock);
        openhandles.erase(d->handle);
        for (auto it = posted.begin(); it != posted.end();)
            it = it->dialog == d->handle ? posted.erase(it) : std::next(it);
    }
    // The dialog is still in the list, so the procedure can read its controls one last time. The
    // result is fixed by now, as PDLG_enddialog ignores a dialog that has ended.
    proc(d->handle, PDM_DESTROY, 0, 0);
    if (PWIN_headless()) dumplogs(d);
    intptr_t result = d->result;
    dialogs.pop_back();
    delete d;
    // Only the outermost dialog switches this off; an inner one leaves it on for those around it.
    if (dialogs.empty()) PWIN_internal_dialogwindow(false);
    // Sent again in their order of arrival. If a dialog is still open around this one, its loop
    // holds them back in turn.
    for (const PwinMessage& m : deferred) PWIN_postmessage(m.window, m.message, m.wparam, m.lparam);
    // Posted again so that the quit reaches the loop outside; nested dialogs are cancelled one
    // after another this way.
    if (quit) PWIN_postquitmessage(quitcode);
    return result;
}

// Only marks the dialog, and the first result wins. The object lives on until its loop notices, so
// a procedure may keep using the handle after this call.
void PDLG_enddialog(PwinHandle dialog, intptr_t result)
{
    OpenDialog* d = find(dialog);
    if (!d || d->ended) return;
    d->ended = true;
    d->result = result;
}

bool PDLG_dialogopen()
{
    return !dialogs.empty();
}

void PDLG_listclear(PwinHandle dialog, int id)
{
    if (ItemState* it = item(dialog, id))
    {
        it->entries.clear();
        it->sel = -1;
    }
}

// Returns the new entry's index, or -1 when the control is missing or the list is full. The
// selection is left alone.
int PDLG_listadd(PwinHandle dialog, int id, const char* text, intptr_t data)
{
    ItemState* it = item(dialog, id);
    if (!it || it->entries.size() >= PDLG_MAXLISTENTRIES) return -1;
    it->entries.push_back(ListEntry{text ? text : "", data});
    return (int)it->entries.size() - 1;
}

// An index outside the list clears the choice. No notification is sent: those come only from
// perform.
void PDLG_listsetsel(PwinHandle dialog, int id, int index)
{
    ItemState* it = item(dialog, id);
    if (!it) return;
    it->sel = (index >= 0 && index < (int)it->entries.size()) ? index : -1;
}

int PDLG_listgetsel(PwinHandle dialog, int id)
{
    ItemState* it = item(dialog, id);
    return it ? it->sel : -1;
}

int PDLG_listcount(PwinHandle dialog, int id)
{
    ItemState* it = item(dialog, id);
    return it ? (int)it->entries.size() : 0;
}

intptr_t PDLG_listgetdata(PwinHandle dialog, int id, int index)
{
    ItemState* it = item(dialog, id);
    if (!it || index < 0 || index >= (int)it->entries.size()) return -1;
    return it->entries[(size_t)index].data;
}

bool PDLG_getcheck(PwinHandle dialog, int id)
{
    ItemState* it = item(dialog, id);
    return it && it->checked;
}

void PDLG_enableitem(PwinHandle dialog, int id, bool on)
{
    if (ItemState* it = item(dialog, id)) it->enabled = on;
}

bool PDLG_itemenabled(PwinHandle dialog, int id)
{
    ItemState* it = item(dialog, id);
    return it && it->enabled;
}

// Replaces the whole text, also in a log; null empties it.
void PDLG_setitemtext(PwinHandle dialog, int id, const char* text)
{
    if (ItemState* it = item(dialog, id)) it->text = text ? text : "";
}

// Returns the full length even when the copy is cut: a text of 10 characters with outsize 8 copies
// 7 and returns 10. A null out just measures. A missing control reads as empty text.
int PDLG_getitemtext(PwinHandle dialog, int id, char* out, int outsize)
{
    ItemState* it = item(dialog, id);
    const std::string empty;
    const std::string& text = it ? it->text : empty;
    if (out && outsize > 0) std::snprintf(out, (size_t)outsize, "%s", text.c_str());
    return (int)text.size();
}

void PDLG_appendtext(PwinHandle dialog, int id, const char* text)
{
    ItemState* it = item(dialog, id);
    if (!it || !text) return;
    it->text += text;
    // Drops the oldest text from the front, so a log keeps its newest PDLG_MAXLOGTEXT bytes and
    // may begin in the middle of a line.
    if (it->text.size() > PDLG_MAXLOGTEXT) it->text.erase(0, it->text.size() - PDLG_MAXLOGTEXT);
}

// Setting an id that is already running restarts it with the new period. Ticks are sent only from
// the dialog's own loop, so the timers of an outer dialog stand still while another is open on
// top.
void PDLG_settimer(PwinHandle dialog, int id, int periodms)
{
    OpenDialog* d = find(dialog);
    if (!d) return;
    if (periodms < 1) periodms = 1;
    Clock::time_point due = Clock::now() + std::chrono::milliseconds(periodms);
    for (Timer& t : d->timers)
        if (t.id == id)
        {
            t.period = periodms;
            t.due = due;
            return;
        }
    d->timers.push_back(Timer{id, periodms, due});
}

void PDLG_killtimer(PwinHandle dialog, int id)
{
    OpenDialog* d = find(dialog);
    if (!d) return;
    for (size_t i = 0; i < d->timers.size(); i++)
        if (d->timers[i].id == id)
        {
            d->timers.erase(d->timers.begin() + (long)i);
            return;
        }
}

bool PDLG_timerrunning(PwinHandle dialog, int id)
{
    OpenDialog* d = find(dialog);
    if (!d) return false;
    for (const Timer& t : d->timers)
        if (t.id == id) return true;
    return false;
}

// May be called from any thread; false means the dialog is not open. The lparam is passed on as it
// is, so anything it points to must last until delivery.
bool PDLG_postmessage(PwinHandle dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    std::lock_guard<std::mutex> hold(postlock);
    if (!openhandles.count(dialog)) return false;
    posted.push_back(Posted{dialog, message, wparam, lparam, false, std::string()});
    return true;
}

// The text is copied into the queue, so the caller's buffer can go as soon as this returns.
bool PDLG_posttext(PwinHandle dialog, unsigned message, const char* text)
{
    std::lock_guard<std::mutex> hold(postlock);
    if (!openhandles.count(dialog)) return false;
    posted.push_back(Posted{dialog, message, 0, 0, true, std::string(text ? text : "")});
    return true;
}

// Draws the dialogs from the outermost in, each centred. Input is queued and not performed here,
// because a procedure could open a dialog or change the controls in the middle of the frame.
void PDLG_internal_draw()
{
    const float sx = 2.0f, sy = 2.0f; // pixels per dialog unit
    for (OpenDialog* d : dialogs)
    {
        ImGuiIO& io = ImGui::GetIO();
        // Adds room for the borders and the title bar: the About box of 172 by 111 units becomes
        // 360 by 258 pixels.
        ImVec2 size(d->t.w * sx + 16, d->t.h * sy + 36);
        ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                                ImVec2(0.5f, 0.5f));
        ImGui::SetNextWindowSize(size, ImGuiCond_Always);
        char title[PDLG_MAXTEXT + 16];
        // ImGui hides what follows ## but counts it in the window's identity, so two dialogs with
        // the same caption stay separate windows.
        std::snprintf(title, sizeof title, "%s##dlg%d", d->t.caption, d->handle);
        ImGui::Begin(title, nullptr,
                     ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings);
        ImVec2 origin = ImGui::GetCursorPos();
        for (int i = 0; i < d->t.itemcount; i++)
        {
            const PdlgItem& pi = d->t.items[i];
            ItemState& st = d->items[i];
            // Controls share labels such as "##edit"; the index keeps their ImGui identities
            // apart.
            ImGui::PushID(i);
            ImVec2 at(origin.x + pi.x * sx, origin.y + pi.y * sy);
            ImVec2 sz(pi.w * sx, pi.h * sy);
            ImGui::SetCursorPos(at);
            if (!st.enabled) ImGui::BeginDisabled();
            switch (pi.kind)
            {
            case PDLG_BUTTON:
            case PDLG_DEFBUTTON:
                if (ImGui::Button(st.text.c_str(), sz)) actions.push_back(Action{d->handle, pi.id, 0, 0});
                break;
            case PDLG_LABEL:
                ImGui::TextUnformatted(st.text.c_str());
                break;
            case PDLG_RIGHTLABEL:
            {
                float tw = ImGui::CalcTextSize(st.text.c_str()).x;
                // Starts the text so that it ends at the control's right edge: in a control 80
                // pixels wide, a text of 30 begins 50 pixels in.
                ImGui::SetCursorPos(ImVec2(at.x + sz.x - tw, at.y));
                ImGui::TextUnformatted(st.text.c_str());
                break;
            }
            case PDLG_DROPLIST:
            {
                ImGui::SetNextItemWidth(sz.x);
                const char* preview = st.sel >= 0 && st.sel < (int)st.entries.size()
                                          ? st.entries[(size_t)st.sel].text.c_str()
                                          : "";
                if (ImGui::BeginCombo("##list", preview))
                {
                    for (int e = 0; e < (int)st.entries.size(); e++)
                    {
                        // Entries with equal text would otherwise share one identity.
                        ImGui::PushID(e);
                        if (ImGui::Selectable(st.entries[(size_t)e].text.c_str(), e == st.sel))
                            actions.push_back(Action{d->handle, pi.id, 1, e});
                        ImGui::PopID();
                    }
                    ImGui::EndCombo();
                }
                break;
            }
            case PDLG_EDIT:
                ImGui::SetNextItemWidth(sz.x);
                // Edits the control's text in place, without an action or a command; the procedure
                // sees it when it next reads the control.
                ImGui::InputText("##edit", &st.text);
                break;
            case PDLG_LOG:
                ImGui::BeginChild("##log", sz, true);
                ImGui::TextUnformatted(st.text.c_str());
                // Done every frame, which holds the view on the newest line.
                ImGui::SetScrollHereY(1.0f);
                ImGui::EndChild();
                break;
            case PDLG_LISTBOX:
                if (ImGui::BeginListBox("##listbox", sz))
                {
                    for (int e = 0; e < (int)st.entries.size(); e++)
                    {
                        ImGui::PushID(e);
                        if (ImGui::Selectable(st.entries[(size_t)e].text.c_str(), e == st.sel))
                            actions.push_back(Action{d->handle, pi.id, 1, e});
                        ImGui::PopID();
                    }
                    ImGui::EndListBox();
                }
                break;
            case PDLG_CHECKBOX:
            {
                // ImGui flips a copy, because perform toggles the real flag; flipping both would
                // cancel out.
                bool c = st.checked;
                if (ImGui::Checkbox(st.text.c_str(), &c)) actions.push_back(Action{d->handle, pi.id, 2, 0});
                break;
            }
            case PDLG_GROUPBOX:
            {
                // The draw list works in screen coordinates while the cursor is relative to the
                // window, so the window's position is added. The frame starts 6 pixels lower so
                // that its top line runs level with the caption.
                ImVec2 wp = ImGui::GetWindowPos();
                ImVec2 a(wp.x + at.x, wp.y + at.y + 6), b(wp.x + at.x + sz.x, wp.y + at.y + sz.y);
                ImGui::GetWindowDrawList()->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
                ImGui::SetCursorPos(ImVec2(at.x + 6, at.y));
                ImGui::TextUnformatted(st.text.c_str());
                break;
            }
            case PDLG_ICON:
            {
                ImVec2 wp = ImGui::GetWindowPos();
                ImVec2 a(wp.x + at.x, wp.y + at.y), b(wp.x + at.x + sz.x, wp.y + at.y + sz.y);
                ImGui::GetWindowDrawList()->AddRectFilled(a, b, IM_COL32(150, 40, 20, 255), 4.0f);
                break;
            }
            }
            if (!st.enabled) ImGui::EndDisabled();
            ImGui::PopID();
        }
        // Enter presses the default button, Escape cancels.
        if (d == dialogs.back())
        {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)))
                actions.push_back(Action{d->handle, PID_CANCEL, 0, 0});
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)))
                for (int i = 0; i < d->t.itemcount; i++)
                    if (d->t.items[i].kind == PDLG_DEFBUTTON)
                        actions.push_back(Action{d->handle, d->t.items[i].id, 0, 0});
        }
        ImGui::End();
    }
}

void PDLG_internal_applyactions()
{
    std::vector<Action> todo;
    // Emptied before anything is performed: a procedure may open another dialog, whose own loop
    // can queue new actions while this list is being walked.
    todo.swap(actions);
    for (const Action& a : todo)
        if (OpenDialog* d = find(a.dialog)) perform(d, a);
}

// Shows a box with a single OK, or just logs it when headless or answered by the script. The
// record and the count are updated either way. PID_CANCEL comes back only for a scripted cancel.
int PDLG_messagebox(PwinHandle owner, const char* text, const char* caption, int icon)
{
    (void)owner;
    boxcount++;
    lasttext = text ? text : "";
    lastcaption = caption ? caption : "";
    lasticon = icon;
    PsysScriptEvent e;
    bool answered = PSYS_takedialoganswer(PSYS_stepcount(), &e) == 1;
    if (answered && (e.a == PSCR_ANS_TEXT || e.a == PSCR_ANS_WAIT))
    {
        // Typing and waiting belong to a dialog's controls; they stay for the dialog.
        PSYS_putbackdialoganswer();
        answered = false;
    }
    if (PWIN_headless() || answered)
    {
        const char* kind = icon == PMB_ICONERROR     ? "error"
                           : icon == PMB_ICONWARNING ? "warning"
                                                     : "information";
        std::string flat = lasttext;
        // Line breaks become spaces so that each box takes one line in the log.
        for (char& c : flat)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "message box (%s) %s: %s\n", kind, lastcaption.c_str(), flat.c_str());
        std::string line = std::string("\nmessage box (") + kind + ") " + lastcaption + ": " + flat;
        PSYS_log(line.c_str());
        return answered && e.a == PSCR_ANS_CANCEL ? PID_CANCEL : PID_OK;
    }
    Uint32 flags = icon == PMB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                   : icon == PMB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                             : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, lastcaption.c_str(), lasttext.c_str(), nullptr);
    return PID_OK;
}

// Works as PDLG_messagebox does but offers OK and Cancel, and takes only those two answers from
// the script; any other is put back.
int PDLG_questionbox(PwinHandle owner, const char* text, const char* caption, int icon)
{
    (void)owner;
    boxcount++;
    lasttext = text ? text : "";
    lastcaption = caption ? caption : "";
    lasticon = icon;
    PsysScriptEvent e;
    bool answered = PSYS_takedialoganswer(PSYS_stepcount(), &e) == 1;
    if (answered && e.a != PSCR_ANS_OK && e.a != PSCR_ANS_CANCEL)
    {
        // An answer meant for a dialog control stays for that dialog.
        PSYS_putbackdialoganswer();
        answered = false;
    }
    if (PWIN_headless() || answered)
    {
        std::string flat = lasttext;
        for (char& c : flat)
            if (c == '\n') c = ' ';
        std::fprintf(stderr, "message box (question) %s: %s\n", lastcaption.c_str(), flat.c_str());
        PSYS_log(("\nmessage box (question) " + lastcaption + ": " + flat).c_str());
        return answered && e.a == PSCR_ANS_CANCEL ? PID_CANCEL : PID_OK;
    }
    const SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, PID_OK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, PID_CANCEL, "Cancel"},
    };
    SDL_MessageBoxData box = {};
    box.flags = icon == PMB_ICONERROR ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    box.title = lastcaption.c_str();
    box.message = lasttext.c_str();
    box.numbuttons = 2;
    box.buttons = buttons;
    int pressed = PID_OK;
    // If the box cannot be shown, the question counts as accepted.
    if (SDL_ShowMessageBox(&box, &pressed) < 0) return PID_OK;
    return pressed == PID_CANCEL ? PID_CANCEL : PID_OK;
}

int PDLG_messageboxcount()
{
    return boxcount;
}
// The pointer holds only until the next box or a reset changes the string.
const char* PDLG_lastmessagetext()
{
    return lasttext.c_str();
}
const char* PDLG_lastmessagecaption()
{
    return lastcaption.c_str();
}
int PDLG_lastmessageicon()
{
    return lasticon;
}

void PDLG_resetmessageboxes()
{
    boxcount = 0;
    lasttext.clear();
    lastcaption.clear();
    lasticon = 0;
}
