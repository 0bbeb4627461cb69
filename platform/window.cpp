// window.cpp: the game window on SDL2 with an ImGui menu bar, its message queue, accelerators,
// cursor display count, presenting and the PNG shots of headless runs.
#include "platform/window.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/sdl_internal.h"
#include "platform/system.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <stb_image_write.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{
// Height in pixels that the built-in menu bar takes off the top of an ordinary window: a 640x480
// window has a 640x460 client area. Popup windows and full screen give up no space, so their bar
// is drawn over the frame.
const int menubarheight = 20;

bool started = false;
// Stays true until PWIN_startup has found a real video driver, so the code guarded by it does
// nothing before startup.
bool headless = true;
std::string classname;
PwinProc classproc = nullptr;

// Holds either the game window (exists) or the dialog-only window (dialogonly), never both.
// createwindow closes the dialog window first, and PWIN_internal_dialogwindow refuses to open one
// while the game window exists.
SDL_Window* sdlwindow = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* frametexture = nullptr;
// Size of frametexture, 0 when there is none. PWIN_presentframe makes a new texture when a frame's
// size differs.
int texturew = 0, textureh = 0;
bool imguiup = false;

bool exists = false;
bool dialogonly = false; // the SDL window shows dialogs only; the game window does not exist yet
bool minimised = false;
bool fullscreen = false;
bool focused = true;
int outerw = 640, outerh = 480;     // window size while windowed
int posx = 0, posy = 0;             // window position
// -1 matches no real size, so a new window's first size is never mistaken for one already sent.
int reportedw = -1, reportedh = -1; // client size last sent in PWM_SIZE
// Shown while 0 or more, hidden below 0. Calls nest: two hides take it from 0 to -2, and it takes
// two shows to bring the cursor back.
int cursorcount = 0;
bool mouseacquired = false;
// The mode SDL was last told, so that updaterelativemode calls SDL only on a change.
bool relativemode = false;
bool altheld = false;
bool menuwasopen = false;
bool exitposted = false;
int desktopbppoverride = 0;
int desktopwoverride = 0, desktophoverride = 0;
std::string title;
bool popupkind = false; // a fixed popup window with the program's menu bar
bool barshown = false;  // full screen: the program's bar is open over the frame
int pendingcommand = 0; // an entry clicked in the open popup, sent when the loop ends
int openpopup = -1;     // the program popup open in the overlay, -1 none
int exitcommand = PCMD_EXIT;
PwinAccel accels[16];
// A count of 0 is an installed but empty table: then no key is an accelerator, not even a built-in
// one.
int accelcount = -1; // -1: the built-in accelerators

// One first-in first-out queue for SDL events, script events, overlay commands and the program's
// own posts. PWM_QUIT waits its turn in it too, so messages posted before it are still delivered.
std::deque<PwinMessage> queue;
// Packed copy of the last presented frame, with no gap between rows. The texture is filled from
// it, and the shot taken when the window is destroyed still needs it after the caller's pixels may
// be gone.
std::vector<uint32_t> lastframe;
int lastw = 0, lasth = 0;
int framesshown = 0;
unsigned lastpresentms = 0;

// Queues for the main window even when there is none; PWIN_sendmessage drops such a message when
// it is dispatched.
void post(unsigned message, uintptr_t wparam, intptr_t lparam)
{
    queue.push_back(PwinMessage{PWIN_MAINWINDOW, message, wparam, lparam});
}

void clientsize(int* w, int* h)
{
    // Full screen reports the desktop size and leaves outerw and outerh alone, so the windowed
    // size is still known on the way back.
    if (fullscreen)
    {
        PWIN_desktopsize(w, h);
        return;
    }
    *w = outerw;
    *h = outerh - (popupkind ? 0 : menubarheight);
    // A window no taller than the menu bar would otherwise give a zero or negative height.
    if (*h < 1) *h = 1;
}

// Posts the client size when it differs from the last one sent (or always when forced).
void postsize(bool force)
{
    int w, h;
    clientsize(&w, &h);
    if (!force && w == reportedw && h == reportedh) return;
    // The size is recorded before posting, so an SDL event that later reports the same size posts
    // nothing more.
    reportedw = w;
    reportedh = h;
    post(PWM_SIZE, PSIZE_RESTORED, PWIN_makelparam(w, h));
}

void updaterelativemode()
{
    // All conditions are worked out afresh on each call, so a caller only has to report that
    // something may have changed. Relative mode needs a hidden cursor, an acquired mouse, the
    // focus and no open dialog.
    bool want = !headless && mouseacquired && cursorcount < 0 && focused && !PDLG_dialogopen();
    if (want == relativemode) return;
    relativemode = want;
    SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
}

void writepng(const char* path, const uint32_t* argb, int w, int h)
{
    std::vector<unsigned char> rgba((size_t)w * h * 4);
    for (size_t i = 0; i < (size_t)w * h; i++)
    {
        // Splits 0xAARRGGBB into the R, G, B, A byte order PNG wants and forces alpha to 255,
        // since a frame's top byte may be 0. 0x00FF8040 becomes FF 80 40 FF.
        uint32_t p = argb[i];
        rgba[i * 4 + 0] = (unsigned char)(p >> 16);
        rgba[i * 4 + 1] = (unsigned char)(p >> 8);
        rgba[i * 4 + 2] = (unsigned char)p;
        rgba[i * 4 + 3] = 255;
    }
    if (!stbi_write_png(path, w, h, 4, rgba.data(), w * 4))
        std::fprintf(stderr, "cannot write shot %s\n", path);
}

void keyinput(int code, bool down, bool repeat)
{
    // SDL and script keys both come through here. Codes of 0 or less stand for no key and are
    // dropped.
    if (code <= 0) return;
    // Updated before the message is posted, so the key-down of Alt itself already carries the Alt
    // bit and its key-up no longer does.
    if (code == 0x38 || code == 0xB8) altheld = down;
    // Alt or F10 opens a full-screen program bar, as a system menu key does.
    if (popupkind && fullscreen && down && !repeat && (code == 0x38 || code == 0x44) &&
        PMENU_popupcount() > 0)
        barshown = !barshown;
    PIN_keyevent(code, down);
    // The input service sees auto-repeats, but the queue does not: a held key gives a single
    // PWM_KEYDOWN.
    if (repeat) return;
    // Bit 29 of lparam means Alt is held; PWIN_translateaccelerator tests it for the full-screen
    // toggle.
    post(down ? PWM_KEYDOWN : PWM_KEYUP, (uintptr_t)code, altheld ? (intptr_t)(1 << 29) : 0);
}

void applyscriptevent(const PsysScriptEvent& e)
{
    // Script events go through the same input functions and message queue as SDL events. Window
    // state is set here directly rather than left to SDL, because a headless driver may send no
    // event for it.
    switch (e.kind)
    {
    case PSCR_KEY:
        keyinput(e.a, e.b != 0, false);
        break;
    case PSCR_MOUSE:
        PIN_mousemove(e.a, e.b);
        break;
    case PSCR_BUTTON:
        PIN_mousebutton(e.a, e.b != 0);
        break;
    case PSCR_MENU:
        PMENU_pick(e.a);
        break;
    case PSCR_WINDOW:
        switch (e.a)
        {
        case PSCR_WIN_MINIMISE:
            if (sdlwindow && !headless) SDL_MinimizeWindow(sdlwindow);
            // Set at once, so an SDL minimise event that follows finds it already true and does
            // not post a second PWM_SIZE.
            minimised = true;
            post(PWM_SIZE, PSIZE_MINIMIZED, 0);
            break;
        case PSCR_WIN_RESTORE:
            if (sdlwindow && !headless) SDL_RestoreWindow(sdlwindow);
            minimised = false;
            postsize(true);
            break;
        case PSCR_WIN_RESIZE:
            // In full screen the requested size is ignored, yet a PWM_SIZE with the desktop size
            // is still posted. In an ordinary window a resize to 800x600 posts 800x580.
            if (!fullscreen)
            {
                outerw = e.b;
                outerh = e.c;
                if (sdlwindow) SDL_SetWindowSize(sdlwindow, outerw, outerh);
            }
            minimised = false;
            postsize(true);
            break;
        case PSCR_WIN_FOCUS:
            focused = true;
            post(PWM_ACTIVATE, 1, 0);
            break;
        case PSCR_WIN_BLUR:
            focused = false;
            PIN_focuslost();
            post(PWM_ACTIVATE, 0, 0);
            break;
        case PSCR_WIN_CLOSE:
            post(PWM_CLOSE, 0, 0);
            break;
        }
        break;
    }
}

void sdlevent(const SDL_Event& e)
{
    // ImGui sees the event first but does not consume it: the code below handles the same event
    // even while a menu or dialog is open.
    if (imguiup) ImGui_ImplSDL2_ProcessEvent(&e);
    switch (e.type)
    {
    case SDL_QUIT:
        post(PWM_CLOSE, 0, 0);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        keyinput(PIN_scancodefromsdl(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
    case SDL_MOUSEMOTION:
        PIN_mousemove(e.motion.xrel, e.motion.yrel);
        // A run of mouse moves leaves one PWM_SETCURSOR at the end of the queue instead of one per
        // move. In relative mode the cursor is hidden, so none is needed.
        if (!relativemode && (queue.empty() || queue.back().message != PWM_SETCURSOR))
            post(PWM_SETCURSOR, 0, 0);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        // A click on the top row opens a full-screen program bar.
        if (popupkind && fullscreen && e.type == SDL_MOUSEBUTTONDOWN && e.button.y < PMENU_barheight() &&
            PMENU_popupcount() > 0)
            barshown = true;
        // Numbers the buttons left, right, middle, X1 as 0 to 3, unlike SDL, which puts middle
        // before right. Other buttons become -1.
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                : e.button.button == SDL_BUTTON_X1     ? 3
                                                       : -1;
        PIN_mousebutton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEWHEEL:
        // One wheel notch counts as 120, as in Windows wheel messages; two notches back give -240.
        PIN_mousewheel(e.wheel.y * 120);
        break;
    case SDL_WINDOWEVENT:
        // Drops events of other windows, and late events that arrive after the window has been
        // destroyed.
        if (!sdlwindow || e.window.windowID != SDL_GetWindowID(sdlwindow)) break;
        switch (e.window.event)
        {
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!minimised)
            {
                minimised = true;
                post(PWM_SIZE, PSIZE_MINIMIZED, 0);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (minimised)
            {
                minimised = false;
                postsize(true);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Full-screen sizes are not stored, as they would overwrite the windowed size that
            // PWIN_getwindowrect reports.
            if (!fullscreen)
            {
                outerw = e.window.data1;
                outerh = e.window.data2;
            }
            // While minimised no size is posted; the restore posts the true one with force.
            if (!minimised) postsize(false);
            break;
        case SDL_WINDOWEVENT_MOVED:
            if (!fullscreen)
            {
                posx = e.window.data1;
                posy = e.window.data2;
            }
            post(PWM_MOVE, 0, PWIN_makelparam(posx, posy + (fullscreen ? 0 : menubarheight)));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            post(PWM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused = true;
            post(PWM_ACTIVATE, 1, 0);
            if (popupkind) post(PWM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused = false;
            PIN_focuslost();
            // After Alt+Tab the key-up of Alt goes to another window. Without this reset each
            // later key would still carry the Alt bit.
            altheld = false;
            post(PWM_ACTIVATE, 0, 0);
            if (popupkind) post(PWM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            post(PWM_CLOSE, 0, 0);
            break;
        }
        break;
    }
}

// The program's own bar: shown while windowed, and in full screen while opened. Returns true
// while one of its popups is open (the menu loop).
bool drawprogrambar()
{
    if (PMENU_popupcount() == 0 || (fullscreen && !barshown)) return false;
    if (!ImGui::BeginMainMenuBar()) return false;
    bool open = false;
    for (int p = 0; p < PMENU_popupcount(); p++)
    {
        if (!ImGui::BeginMenu(PMENU_popuptitle(p))) continue;
        open = true;
        // menuwasopen still holds the previous frame's state here, so the message is posted once
        // per opening. Moving straight from popup 0 to popup 1 gives one PWM_ENTERMENULOOP but two
        // PWM_INITMENUPOPUP.
        if (!menuwasopen) post(PWM_ENTERMENULOOP, 0, 0);
        if (openpopup != p) post(PWM_INITMENUPOPUP, (uintptr_t)p, 0);
        openpopup = p;
        for (int i = 0; i < PMENU_itemcount(p); i++)
        {
            // Gives each entry its own ImGui identity, so two entries with the same text do not
            // clash.
            ImGui::PushID(i);
            // The click is only remembered; drawoverlay posts it once the menu has closed. Only
            // the low 16 bits are kept, so 0x10005 is sent as 5.
            if (ImGui::MenuItem(PMENU_itemtext(p, i), nullptr, PMENU_checked(p, i)))
                pendingcommand = PMENU_itemcommand(p, i) & 0xFFFF;
            ImGui::PopID();
        }
        ImGui::EndMenu();
    }
    ImGui::EndMainMenuBar();
    // Forgetting the popup makes PWM_INITMENUPOPUP go out again when the same one is reopened.
    if (!open) openpopup = -1;
    return open;
}

// Builds the ImGui frame: the menu bar while windowed and the open dialogs.
void drawoverlay()
{
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    bool menuopen = false;
    if (popupkind)
        menuopen = drawprogrambar();
    else if (!fullscreen && !dialogonly && ImGui::BeginMainMenuBar())
    {
        if (ImGui::BeginMenu("File"))
        {
            menuopen = true;
            if (!menuwasopen) post(PWM_ENTERMENULOOP, 0, 0);
            // Commands are posted, not sent: a handler that destroyed the window in the middle of
            // an ImGui frame would take away the context still in use here.
            if (ImGui::MenuItem("About...", "F1")) post(PWM_COMMAND, PCMD_ABOUT, 0);
            if (ImGui::MenuItem("Change device...", "F2")) post(PWM_COMMAND, PCMD_CHANGEDEVICE, 0);
            ImGui::Separator();
            if (ImGui::MenuItem("Exit", "ESC")) post(PWM_COMMAND, PCMD_EXIT, 0);
            ImGui::EndMenu();
        }
        ImGui::EndMainMenuBar();
    }
    // First frame after the menu has closed. The loop's end is queued before the chosen command,
    // so the program has left its menu state when the command arrives. A pending command of 0
    // means none, and a full-screen bar hides again.
    if (menuwasopen && !menuopen)
    {
        post(PWM_EXITMENULOOP, 0, 0);
        if (pendingcommand) post(PWM_COMMAND, (uintptr_t)pendingcommand, 0);
        pendingcommand = 0;
        barshown = false;
    }
    menuwasopen = menuopen;
    PDLG_internal_draw();
    ImGui::Render();
}

// Draws the last frame into the client area and the overlay on top, then shows it.
void showframe()
{
    // Without a renderer there is no ImGui context either, so this test also protects drawoverlay.
    if (!renderer) return;
    drawoverlay();
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (frametexture && lastw > 0 && lasth > 0)
    {
        int ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer, &ww, &wh);
        int top = fullscreen || popupkind ? 0 : menubarheight;
        int aw = ww, ah = wh - top;
        if (ah < 1) ah = 1;
        // Keep the frame's shape: scale to fit and centre (the SDL logical-size rule).
        double sx = (double)aw / lastw, sy = (double)ah / lasth;
        // The smaller scale wins. A 320x200 frame in a 640x480 ordinary window has 640x460 to
        // fill: the scales are 2 and 2.3, so it is drawn at 640x400 with x 0 and y 20 + (460 -
        // 400) / 2 = 50. The rest stays black.
        double s = sx < sy ? sx : sy;
        SDL_Rect dst;
        dst.w = (int)(lastw * s + 0.5);
        dst.h = (int)(lasth * s + 0.5);
        dst.x = (aw - dst.w) / 2;
        dst.y = top + (ah - dst.h) / 2;
        SDL_RenderCopy(renderer, frametexture, nullptr, &dst);
    }
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer);
    // Dialog actions wait until the frame is finished and shown. Nothing after this call uses the
    // renderer, and it should stay that way.
    PDLG_internal_applyactions();
    lastpresentms = SDL_GetTicks();
}

void destroyrenderer()
{
    // The ImGui backends go before their context, and all of ImGui before the renderer it draws
    // with. Each pointer is cleared, so a second call does nothing.
    if (imguiup)
    {
        ImGui_ImplSDLRenderer_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
        imguiup = false;
    }
    // Must come before the renderer is destroyed, because SDL frees a renderer's textures with it
    // and the pointer would then be stale.
    if (frametexture) SDL_DestroyTexture(frametexture);
    frametexture = nullptr;
    texturew = textureh = 0;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}
} // namespace

bool PWIN_startup()
{
    // Repeated calls succeed without initialising SDL again.
    if (started) return true;
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no driver, or one that shows nothing, the run is headless: no waiting, no beep, no
    // cursor changes and no real full-screen switch.
    headless = !driver || !std::strcmp(driver, "dummy") || !std::strcmp(driver, "offscreen");
    started = true;
    PSYS_readheadlesssettings();
    return true;
}

void PWIN_shutdown()
{
    // Goes first, while the window procedure and the last frame are still there for PWM_DESTROY
    // and the final shot. The queue is cleared afterwards, which also drops whatever the procedure
    // posted.
    if (exists) PWIN_destroywindow(PWIN_MAINWINDOW);
    PWIN_internal_dialogwindow(false);
    queue.clear();
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    started = false;
    classproc = nullptr;
    classname.clear();
    cursorcount = 0;
    exitposted = false;
    framesshown = 0;
    lastframe.clear();
    lastw = lasth = 0;
    desktopbppoverride = desktopwoverride = desktophoverride = 0;
    popupkind = barshown = false;
    pendingcommand = 0;
    openpopup = -1;
    exitcommand = PCMD_EXIT;
    accelcount = -1;
    PMENU_clear();
}

bool PWIN_headless()
{
    return headless;
}

void PWIN_beep()
{
    // SDL has no system sound; the terminal bell is the nearest plain beep.
    if (headless) return;
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

bool PWIN_registerclass(const char* name, PwinProc proc)
{
    if (!name || !proc) return false;
    // There is room for one class: registering again replaces it, and createwindow accepts only
    // the name held here.
    classname = name;
    classproc = proc;
    return true;
}

namespace
{
void makerenderer()
{
    // The frames are finished pixels: the software renderer only copies and scales them, works
    // on every video driver and keeps the window readable by screen grabbers.
    renderer = SDL_CreateRenderer(sdlwindow, -1, SDL_RENDERER_SOFTWARE);
    // Falls back to whatever renderer SDL offers. If that fails too, the window still exists and
    // gets messages, but showframe draws nothing.
    if (!renderer) renderer = SDL_CreateRenderer(sdlwindow, -1, 0);
    if (renderer)
    {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        // Keeps ImGui from writing its settings file to the working directory.
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForSDLRenderer(sdlwindow);
        ImGui_ImplSDLRenderer_Init(renderer);
        imguiup = true;
    }
}

void closedialogwindow()
{
    // Acts only on the dialog-only window, so calling it can never take down the game window.
    if (!dialogonly) return;
    destroyrenderer();
    if (sdlwindow) SDL_DestroyWindow(sdlwindow);
    sdlwindow = nullptr;
    dialogonly = false;
}
} // namespace

void PWIN_internal_dialogwindow(bool open)
{
    if (!open)
    {
        closedialogwindow();
        return;
    }
    if (!started || headless || exists || sdlwindow) return;
    sdlwindow = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 520, 400, 0);
    if (!sdlwindow) return;
    dialogonly = true;
    makerenderer();
}

namespace
{
PwinHandle createwindow(const char* name, const char* wtitle, int w, int h, bool popup)
{
    // Returns 0 before startup, when a window already exists, or when the name is not the
    // registered class.
    if (!started || exists || !name || classname != name || !classproc) return 0;
    closedialogwindow();
    popupkind = popup;
    title = wtitle ? wtitle : "";
    PwinMinMax mm = {0, 0};
    // Called directly because PWIN_sendmessage drops messages until exists is true. The procedure
    // may fill in mm through the pointer in lparam; values left at 0 set no minimum size.
    classproc(PWIN_MAINWINDOW, PWM_GETMINMAXINFO, 0, (intptr_t)&mm);
    outerw = w > 0 ? w : 640;
    outerh = h > 0 ? h : 480;
    // Created hidden; PWIN_showwindow makes it visible. A popup cannot be resized by the user.
    sdlwindow = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, outerw,
                                 outerh, SDL_WINDOW_HIDDEN | (popup ? 0 : SDL_WINDOW_RESIZABLE));
    if (!sdlwindow)
    {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 0;
    }
    if (mm.mintrackw > 0 && mm.mintrackh > 0) SDL_SetWindowMinimumSize(sdlwindow, mm.mintrackw, mm.mintrackh);
    // SDL chose the position, so it is read back for PWIN_getwindowrect and PWIN_clientposition.
    SDL_GetWindowPosition(sdlwindow, &posx, &posy);
    makerenderer();
    exists = true;
    minimised = false;
    fullscreen = false;
    focused = true;
    reportedw = reportedh = -1;
    menuwasopen = false;
    altheld = false;
    return PWIN_MAINWINDOW;
}
} // namespace

PwinHandle PWIN_createwindow(const char* name, const char* wtitle, int w, int h)
{
    return createwindow(name, wtitle, w, h, false);
}

PwinHandle PWIN_createpopupwindow(const char* name, const char* wtitle, int w, int h)
{
    return createwindow(name, wtitle, w, h, true);
}

void PWIN_settitle(PwinHandle window, const char* wtitle)
{
    if (!PWIN_iswindow(window)) return;
    title = wtitle ? wtitle : "";
    if (sdlwindow) SDL_SetWindowTitle(sdlwindow, title.c_str());
}

void PWIN_showwindow(PwinHandle window)
{
    if (window != PWIN_MAINWINDOW || !exists) return;
    SDL_ShowWindow(sdlwindow);
    // Showing a window reports its restored size at once (the dummy driver sends no event).
    int w, h;
    clientsize(&w, &h);
    reportedw = w;
    reportedh = h;
    // Sent, not queued, so the program knows its client size before this function returns.
    PWIN_sendmessage(window, PWM_SIZE, PSIZE_RESTORED, PWIN_makelparam(w, h));
    // A headless window has the focus from the start, so it is active at once.
    if (popupkind && (headless || focused)) post(PWM_ACTIVATEAPP, 1, 0);
}

void PWIN_destroywindow(PwinHandle window)
{
    if (window != PWIN_MAINWINDOW || !exists) return;
    // exists is still true here, so the procedure can use the window while it handles PWM_DESTROY.
    if (classproc) classproc(window, PWM_DESTROY, 0, 0);
    // Written only when a shot file is set and at least one frame has been presented.
    if (PSYS_shotfile()[0] && lastw > 0) writepng(PSYS_shotfile(), lastframe.data(), lastw, lasth);
    if (relativemode) SDL_SetRelativeMouseMode(SDL_FALSE);
    relativemode = false;
    destroyrenderer();
    SDL_DestroyWindow(sdlwindow);
    sdlwindow = nullptr;
    exists = false;
    minimised = fullscreen = false;
}

bool PWIN_iswindow(PwinHandle window)
{
    return window == PWIN_MAINWINDOW && exists;
}

void PWIN_getwindowrect(PwinHandle window, int rect[4])
{
    if (!PWIN_iswindow(window))
    {
        rect[0] = rect[1] = rect[2] = rect[3] = 0;
        return;
    }
    // The windowed rectangle, even in full screen. Right and bottom are exclusive: x 100 with
    // width 640 gives 740.
    rect[0] = posx;
    rect[1] = posy;
    rect[2] = posx + outerw;
    rect[3] = posy + outerh;
}

void PWIN_setwindowrect(PwinHandle window, const int rect[4])
{
    if (!PWIN_iswindow(window) || fullscreen) return;
    int w = rect[2] - rect[0], h = rect[3] - rect[1];
    // Empty or reversed rectangles leave the window as it is.
    if (w < 1 || h < 1) return;
    posx = rect[0];
    posy = rect[1];
    outerw = w;
    outerh = h;
    SDL_SetWindowPosition(sdlwindow, posx, posy);
    SDL_SetWindowSize(sdlwindow, outerw, outerh);
    clientsize(&reportedw, &reportedh); // the coming size event is no change
}

void PWIN_internal_pump()
{
    // Script events due by the current step come first, then SDL's, then the frame limit, so the
    // closing command is queued behind all input of the same pass.
    PsysScriptEvent e;
    while (PSYS_takeevent(PSYS_stepcount(), &e)) applyscriptevent(e);
    if (started)
    {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) sdlevent(ev);
    }
    int limit = PSYS_framelimit();
    // A limit of 0 or less means none. exitposted keeps later passes from queueing the exit
    // command again while the program is still closing.
    if (limit > 0 && !exitposted && PSYS_stepcount() >= limit && exists)
    {
        // The run ends as the Exit command ends it.
        exitposted = true;
        post(PWM_COMMAND, (uintptr_t)exitcommand, 0);
    }
}

bool PWIN_internal_pending()
{
    return !queue.empty();
}

bool PWIN_internal_take(PwinMessage* msg)
{
    if (queue.empty()) return false;
    *msg = queue.front();
    queue.pop_front();
    return true;
}

void PWIN_internal_redraw()
{
    if (headless || !renderer || minimised) return;
    unsigned now = SDL_GetTicks();
    // At most about 20 redraws a second keep menus and dialogs alive when no frames come. The
    // unsigned difference stays right when the tick counter wraps.
    if (now - lastpresentms < 50) return; // frames are being presented anyway
    showframe();
}

void PWIN_internal_idle()
{
    // Headless runs do not sleep, so they go as fast as they can.
    if (!headless) SDL_Delay(5);
}

void PWIN_internal_mouseacquired(bool acquired)
{
    mouseacquired = acquired;
    updaterelativemode();
}

void PWIN_internal_recentre()
{
    // Moves no pointer: SDL's relative mode needs no recentring, so only the mode is worked out
    // again.
    updaterelativemode();
}

bool PWIN_peekmessage(PwinMessage* msg, bool remove)
{
    PWIN_internal_pump();
    if (queue.empty())
    {
        PWIN_internal_redraw();
        return false;
    }
    *msg = queue.front();
    // Without remove the message stays at the front and the next peek returns it again. PWM_QUIT
    // is returned like any other message, so the caller must look for it.
    if (remove) queue.pop_front();
    return true;
}

bool PWIN_getmessage(PwinMessage* msg)
{
    for (;;)
    {
        PWIN_internal_pump();
        // False means PWM_QUIT and nothing else. msg is filled in even then, with the exit code in
        // wparam.
        if (PWIN_internal_take(msg)) return msg->message != PWM_QUIT;
        // Nothing waiting: this pass would wait, so it counts as a step.
        PSYS_step();
        PWIN_internal_redraw();
        // The null pointer leaves the event in SDL's queue for the next pump. The 10 ms limit lets
        // the overlay be redrawn when nothing happens.
        if (!headless && started) SDL_WaitEventTimeout(nullptr, 10);
    }
}

void PWIN_waitmessage()
{
    for (;;)
    {
        PWIN_internal_pump();
        if (PWIN_internal_pending()) return;
        // Steps also advance while waiting, so later script events and the frame limit come due
        // even if no frame is presented.
        PSYS_step();
        PWIN_internal_redraw();
        if (!headless && started) SDL_WaitEventTimeout(nullptr, 10);
    }
}

void PWIN_setaccelerators(const PwinAccel* table, int count)
{
    // A null table brings back the built-in accelerators. A given table is copied and replaces
    // them completely; entries past the sixteenth are dropped.
    if (!table)
    {
        accelcount = -1;
        return;
    }
    accelcount = 0;
    for (int i = 0; i < count && accelcount < 16; i++) accels[accelcount++] = table[i];
}

void PWIN_setexitcommand(int command)
{
    exitcommand = command;
}

bool PWIN_translateaccelerator(PwinHandle window, const PwinMessage* msg)
{
    if (!msg || window != PWIN_MAINWINDOW || msg->message != PWM_KEYDOWN) return false;
    int command = 0;
    if (accelcount >= 0)
    {
        // The first entry with a matching scan code wins, whatever Alt is doing. An entry with
        // command 0 counts as no match and the search goes on.
        for (int i = 0; i < accelcount && !command; i++)
            if ((int)msg->wparam == accels[i].scancode) command = accels[i].command;
    }
    else if (msg->wparam == 0x3B)
        command = PCMD_ABOUT;
    else if (msg->wparam == 0x3C)
        command = PCMD_CHANGEDEVICE;
    else if (msg->wparam == 0x1C && (msg->lparam & (1 << 29)))
        command = PCMD_TOGGLEFULLSCREEN;
    if (!command) return false;
    // The command is handled before this returns. True tells the message loop that the key is used
    // up and should not be dispatched as well.
    PWIN_sendmessage(window, PWM_COMMAND, (uintptr_t)command, 0);
    return true;
}

intptr_t PWIN_dispatchmessage(const PwinMessage* msg)
{
    if (!msg) return 0;
    return PWIN_sendmessage(msg->window, msg->message, msg->wparam, msg->lparam);
}

intptr_t PWIN_sendmessage(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    if (window != PWIN_MAINWINDOW || !classproc) return 0;
    // Messages left over from a destroyed window are dropped with 0; only PWM_DESTROY passes
    // without a window.
    if (!exists && message != PWM_DESTROY) return 0;
    return classproc(window, message, wparam, lparam);
}

void PWIN_postmessage(PwinHandle window, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    queue.push_back(PwinMessage{window, message, wparam, lparam});
}

void PWIN_postquitmessage(int code)
{
    // Carries window 0, so dispatching it reaches no procedure; it is meant for the message loop.
    queue.push_back(PwinMessage{0, PWM_QUIT, (uintptr_t)code, 0});
}

intptr_t PWIN_defaultproc(PwinHandle window, unsigned message, uintptr_t, intptr_t)
{
    switch (message)
    {
    case PWM_CLOSE:
        PWIN_destroywindow(window);
        return 0;
    case PWM_SETCURSOR:
        // Applies the cursor count again, which brings back a cursor hidden by PWIN_setnocursor if
        // the count is 0 or more. The 1 returned marks the message as handled.
        if (!headless) SDL_ShowCursor(cursorcount >= 0 ? SDL_ENABLE : SDL_DISABLE);
        return 1;
    default:
        return 0;
    }
}

void PWIN_clearmessages()
{
    queue.clear();
}

int PWIN_showcursor(bool show)
{
    cursorcount += show ? 1 : -1;
    if (!headless && started) SDL_ShowCursor(cursorcount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    updaterelativemode();
    return cursorcount;
}

int PWIN_cursorcount()
{
    return cursorcount;
}

void PWIN_setnocursor()
{
    // Leaves cursorcount unchanged, so the cursor is hidden only until the count is next applied.
    if (!headless && started) SDL_ShowCursor(SDL_DISABLE);
}

void PWIN_presentframe(const uint32_t* argb, int w, int h, int pitchpixels)
{
    // Comes before the argument check, so even a rejected frame moves the script and the frame
    // limit forward.
    PSYS_step();
    if (!argb || w <= 0 || h <= 0 || w > 16384 || h > 16384 || pitchpixels < w) return;
    lastframe.resize((size_t)w * h);
    // Source rows lie pitchpixels apart and are packed to w: a 640-wide frame with pitch 1024
    // drops 384 pixels a row.
    for (int y = 0; y < h; y++)
        std::memcpy(&lastframe[(size_t)y * w], argb + (size_t)y * pitchpixels, (size_t)w * 4);
    lastw = w;
    lasth = h;
    framesshown++;
    int every = PSYS_shotevery();
    // Counting and shots come before the minimised test, so a minimised or renderer-less run still
    // writes them. With every at 10, frames 10, 20 and so on are saved.
    if (every > 0 && framesshown % every == 0)
    {
        char name[1024];
        PSYS_numberedshot(framesshown, name, sizeof name);
        writepng(name, lastframe.data(), w, h);
    }
    if (!renderer || minimised) return;
    if (!frametexture || texturew != w || textureh != h)
    {
        if (frametexture) SDL_DestroyTexture(frametexture);
        frametexture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        // If creation failed the size stays 0 and the next frame tries again.
        texturew = frametexture ? w : 0;
        textureh = frametexture ? h : 0;
    }
    if (frametexture) SDL_UpdateTexture(frametexture, nullptr, lastframe.data(), w * 4);
    showframe();
}

void PWIN_representframe()
{
    // Shows the last frame again with a fresh overlay; it counts neither as a step nor as a frame.
    if (!renderer || minimised) return;
    showframe();
}

int PWIN_desktopbpp()
{
    if (desktopbppoverride) return desktopbppoverride;
    SDL_DisplayMode m;
    if (!started || SDL_GetDesktopDisplayMode(0, &m) != 0) return 32;
    int bpp = SDL_BITSPERPIXEL(m.format);
    if (bpp == 24 || bpp == 0) bpp = 32; // RGB888 desktops store 32 bits a pixel
    return bpp;
}

void PWIN_desktopsize(int* w, int* h)
{
    // Used when there is no override and SDL cannot tell, for instance before startup.
    int dw = 640, dh = 480;
    SDL_DisplayMode m;
    if (desktopwoverride > 0)
    {
        dw = desktopwoverride;
        dh = desktophoverride;
    }
    else if (started && SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0)
    {
        dw = m.w;
        dh = m.h;
    }
    if (w) *w = dw;
    if (h) *h = dh;
}

void PWIN_overridedesktop(int bpp, int w, int h)
{
    desktopbppoverride = bpp;
    desktopwoverride = w;
    desktophoverride = h;
}

void PWIN_clientsize(int* w, int* h)
{
    int cw, ch;
    clientsize(&cw, &ch);
    if (w) *w = cw;
    if (h) *h = ch;
}

void PWIN_clientposition(int* x, int* y)
{
    if (x) *x = fullscreen ? 0 : posx;
    if (y) *y = fullscreen ? 0 : posy + (popupkind ? 0 : menubarheight);
}

void PWIN_setfullscreen(bool on)
{
    if (on == fullscreen || !exists) return;
    fullscreen = on;
    if (!headless) SDL_SetWindowFullscreen(sdlwindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Records the new size, so SDL's size event for the switch posts no PWM_SIZE. The caller has
    // to react to the change itself.
    clientsize(&reportedw, &reportedh);
}

bool PWIN_isfullscreen()
{
    return fullscreen;
}
bool PWIN_isminimised()
{
    return minimised;
}
bool PWIN_hasfocus()
{
    return focused;
}

namespace
{
int menubardraws = 0, framedraws = 0;
}

void PWIN_drawmenubar()
{
    // The menu bar is part of the overlay and cannot be drawn alone, so the whole frame is shown
    // again.
    menubardraws++;
    PWIN_representframe();
}

void PWIN_redrawframe()
{
    framedraws++;
    PWIN_representframe();
}

int PWIN_menubardraws()
{
    return menubardraws;
}

int PWIN_framedraws()
{
    return framedraws;
}

int PWIN_framesshown()
{
    return framesshown;
}

void PWIN_resetfortests()
{
    // Lets the frame limit post its exit command once more and starts shot numbering over.
    exitposted = false;
    framesshown = 0;
}

void PWIN_idle()
{
    PWIN_internal_idle();
}
