// menu.h: the menu bar a program builds for its window: popups appended by title and deleted by
// position, each holding entries with a text, a command, 32 bits of item data, a check mark and a
// new-column flag. Picking an entry (a click, or a PLATFORM_SCRIPT "menu" line) runs as a menu
// loop: PWM_ENTERMENULOOP, PWM_INITMENUPOPUP for the entry's popup, PWM_EXITMENULOOP, then
// PWM_COMMAND with the entry's command. The bar shows above the client area while windowed; in
// full screen it opens over the frame on Alt, F10 or a click on the top row.
#pragma once
#include <cstddef>
#include <cstdint>

enum
{
    PMENU_MAXPOPUPS = 8,
    PMENU_MAXITEMS = 256, // entries of one popup
    PMENU_TEXTLEN = 128,  // an entry's or title's text, terminator included
};

// Appends a popup titled `title` to the bar; its position, or -1 when the bar is full.
int PMENU_appendpopup(const char* title);
// Deletes the popup at a position (later popups move down one); false when there is none.
bool PMENU_deletepopup(int position);
// Number of popups on the bar, and a popup's title ("" when there is none).
int PMENU_popupcount();
const char* PMENU_popuptitle(int position);
// Empties the bar; called when a program's window goes and by tests.
void PMENU_clear();

// Appends an entry to a popup; its position in the popup, or -1 when the popup is full or absent.
int PMENU_appenditem(int popup, const char* text, int command);
int PMENU_itemcount(int popup);
int PMENU_itemcommand(int popup, int item);
const char* PMENU_itemtext(int popup, int item);
// Item data, check mark and new-column flag of an entry (0 / false for an entry that is absent).
void PMENU_setitemdata(int popup, int item, uint32_t data);
uint32_t PMENU_itemdata(int popup, int item);
void PMENU_setcheck(int popup, int item, bool on);
bool PMENU_checked(int popup, int item);
void PMENU_setnewcolumn(int popup, int item, bool on);
// Finds the first entry with a command; false when no popup holds one.
bool PMENU_findcommand(int command, int* popup, int* item);
// Copies the text of the first entry with a command into out (cut to size - 1); its length, 0 when
// there is no such entry. Called when a command must know which entry was picked.
int PMENU_getstring(int command, char* out, size_t size);

// Height in pixels of a popup's first entry (0 for an empty popup) and of the bar; the program
// lays long popups out in columns by them.
int PMENU_itemheight(int popup);
int PMENU_barheight();

// Picks the entry with a command as a click does (the menu loop's messages, then the command);
// false when no entry has it. Called by the window layer for clicks and script lines.
bool PMENU_pick(int command);
