// menu.cpp: the program menu bar's table of popups and entries, and the messages of a pick.
#include "platform/menu.h"
#include "platform/window.h"

#include <cstdio>
#include <cstring>

namespace
{
// Holds the menu bar in fixed arrays, where popupcount and each popup's count tell how many slots
// are in use. Entries are reached by position through the checked item helper, or by command
// through PMENU_findcommand. A pick changes nothing in the table; it posts messages to the main
// window. Deleting a popup shifts the later ones, so positions a caller has kept may then name a
// different popup.
struct Item
{
    char text[PMENU_TEXTLEN];
    int command;
    uint32_t data;
    bool checked;
    bool newcolumn;
};
struct Popup
{
    char title[PMENU_TEXTLEN];
    int count;
    Item items[PMENU_MAXITEMS];
};
Popup popups[PMENU_MAXPOPUPS];
int popupcount = 0;

constexpr int ITEMHEIGHT = 19; // one line of the overlay's font with its padding
constexpr int BARHEIGHT = 20;

// Null for a position out of range; the setters then do nothing and the getters answer 0, false or
// an empty text.
Item* item(int p, int i)
{
    if (p < 0 || p >= popupcount || i < 0 || i >= popups[p].count) return nullptr;
    return &popups[p].items[i];
}
} // namespace

int PMENU_appendpopup(const char* title)
{
    if (popupcount >= PMENU_MAXPOPUPS) return -1;
    Popup& p = popups[popupcount];
    std::snprintf(p.title, sizeof p.title, "%s", title ? title : "");
    p.count = 0;
    return popupcount++;
}

bool PMENU_deletepopup(int position)
{
    if (position < 0 || position >= popupcount) return false;
    // With three popups, deleting position 0 copies 1 to 0 and 2 to 1; the old last slot then lies
    // outside popupcount.
    for (int i = position; i + 1 < popupcount; i++) popups[i] = popups[i + 1];
    popupcount--;
    return true;
}

int PMENU_popupcount()
{
    return popupcount;
}

const char* PMENU_popuptitle(int position)
{
    return position >= 0 && position < popupcount ? popups[position].title : "";
}

void PMENU_clear()
{
    // Old contents stay in the slots, since appending a popup or an entry sets all its fields
    // again.
    popupcount = 0;
}

int PMENU_appenditem(int popup, const char* text, int command)
{
    if (popup < 0 || popup >= popupcount || popups[popup].count >= PMENU_MAXITEMS) return -1;
    Popup& p = popups[popup];
    Item& it = p.items[p.count];
    std::snprintf(it.text, sizeof it.text, "%s", text ? text : "");
    it.command = command;
    it.data = 0;
    it.checked = it.newcolumn = false;
    return p.count++;
}

int PMENU_itemcount(int popup)
{
    return popup >= 0 && popup < popupcount ? popups[popup].count : 0;
}

int PMENU_itemcommand(int popup, int i)
{
    Item* it = item(popup, i);
    return it ? it->command : 0;
}

const char* PMENU_itemtext(int popup, int i)
{
    Item* it = item(popup, i);
    return it ? it->text : "";
}

void PMENU_setitemdata(int popup, int i, uint32_t data)
{
    if (Item* it = item(popup, i)) it->data = data;
}

uint32_t PMENU_itemdata(int popup, int i)
{
    Item* it = item(popup, i);
    return it ? it->data : 0;
}

void PMENU_setcheck(int popup, int i, bool on)
{
    if (Item* it = item(popup, i)) it->checked = on;
}

bool PMENU_checked(int popup, int i)
{
    Item* it = item(popup, i);
    return it && it->checked;
}

void PMENU_setnewcolumn(int popup, int i, bool on)
{
    if (Item* it = item(popup, i)) it->newcolumn = on;
}

bool PMENU_findcommand(int command, int* popup, int* i)
{
    // Popups are searched in bar order, so the first of several entries sharing a command is
    // found. The outputs are written just on a hit, and either may be null.
    for (int p = 0; p < popupcount; p++)
        for (int k = 0; k < popups[p].count; k++)
            if (popups[p].items[k].command == command)
            {
                if (popup) *popup = p;
                if (i) *i = k;
                return true;
            }
    return false;
}

int PMENU_getstring(int command, char* out, size_t size)
{
    int p, i;
    if (!out || size == 0) return 0;
    // Emptied before the search, so a command that is not found still leaves a terminated string.
    out[0] = 0;
    if (!PMENU_findcommand(command, &p, &i)) return 0;
    std::snprintf(out, size, "%s", popups[p].items[i].text);
    return (int)std::strlen(out);
}

int PMENU_itemheight(int popup)
{
    return PMENU_itemcount(popup) > 0 ? ITEMHEIGHT : 0;
}

int PMENU_barheight()
{
    return BARHEIGHT;
}

bool PMENU_pick(int command)
{
    int p, i;
    if (!PMENU_findcommand(command, &p, &i)) return false;
    // Reached after the lookup, so an unknown command posts no message at all.
    PWIN_postmessage(PWIN_MAINWINDOW, PWM_ENTERMENULOOP, 0, 0);
    PWIN_postmessage(PWIN_MAINWINDOW, PWM_INITMENUPOPUP, (uintptr_t)p, 0);
    PWIN_postmessage(PWIN_MAINWINDOW, PWM_EXITMENULOOP, 0, 0);
    // The command is cut to its low 16 bits: 0x12345 would arrive as 0x2345.
    PWIN_postmessage(PWIN_MAINWINDOW, PWM_COMMAND, (uintptr_t)(command & 0xFFFF), 0);
    return true;
}
