// roster.cpp: the resource screen's command roster and its information block: the rows built
// from the live creatures, the column sort that turns ascending rows descending, the list lines
// with their marks, and the statistics texts of a creature or a creature type.
#include "ui/roster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/globals.h"
#include "ui/menu.h"
#include "ui/widgets.h"

RosterRow rosterrows[ROSTER_MAXROWS];

namespace
{
int defaultrandom()
{
    return std::rand();
}

// Class texts and names of classes 1 to 7; any other class has none.
const char* const classtexts[7] = {"WAR ", "HUN ", "PAK ", "TRB ", "LON ", "HVE ", "HRD "};
const char* const classnames[7] = {"(Warrior)", "(Hunter)", "(Pack)", "(Tribe)",
                                   "(Loner)",   "(Hive)",   "(Herd)"};
const char* const abilitymarks[7] = {"Sw", "Fl", "Sn", "Nv", "Bl", "En", "Ae"};
// The class marks of the icon font stop at code 136: class 6.
constexpr int LASTMARKEDCLASS = 6;

// The seven definition values a type's ability marks stand for: its 6th to 10th, 12th and 13th
// integers (the 7th the flyer flag, the 10th the ranged blast type).
void abilityflags(const CreatureStatics& t, int32_t out[7])
{
    out[0] = t.values2to6[4];
    out[1] = t.flyer;
    out[2] = t.values8to9[0];
    out[3] = t.values8to9[1];
    out[4] = t.rangedblast;
    out[5] = t.values11to27[1];
    out[6] = t.values11to27[2];
}

bool validtype(int type)
{
    return type >= 1 && type < CREATURE_MAXTYPES && type <= noofcreaturestatics;
}

// Writes a text widget's text and leaves its place: the corner the builder gave it stays put
// whatever the length of the new text.
void settext(int widget, const char* text)
{
    if (widget < 0 || widget >= noofwidgets) return;
    const Widget& w = widgets[widget];
    if (w.imageslot >= 0 || w.textslot < 0 || w.textslot >= MENU_MAXTEXTS) return;
    std::snprintf(textslots[w.textslot], MENU_TEXTLEN, "%s", text);
}

void setactive(int first, int last, int active)
{
    for (int w = first; w <= last && w < noofwidgets; w++)
        if (w >= 0) widgets[w].active = active;
}

void showblock(int shown)
{
    setactive(ROSTER_INFOTITLE, ROSTER_INFOLAST, shown);
}

// Only the current page's widgets: the demon, spell or item grid, or the command page's columns,
// bars, headers and lines. Tabs, tab names and the side panel images stay as they are.
void showpage()
{
    setactive(MENU_GROUPS, MENU_ROSTERLINES + MENU_ROSTERMAX - 1, resourcepage == 3);
    for (int g = 0; g < 3; g++)
    {
        const int first = MENU_DEMONGRID + MENU_GRIDCELLS * g;
        setactive(first, first + MENU_GRIDCELLS - 1, resourcepage == g);
    }
}

int shownlines()
{
    return opticons ? ROSTER_ICONLINES : ROSTER_LINES;
}

void fillrow(RosterRow& row, int slot)
{
    const Creature& c = cc[slot];
    const CreatureStatics& t = creaturestatics[c.type];
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.name, sizeof row.name, "%.*s", ROSTER_NAMESHOWN, t.fullname);
    row.serial = c.serial;
    row.rating = (float)(rosterrandom() % 999);
    const int cls = t.kindclass;
    if (opticons)
    {
        if (cls >= 1 && cls <= LASTMARKEDCLASS)
        {
            row.classtext[0] = (char)(ROSTER_CLASSGLYPHBASE + cls);
            std::memcpy(row.classtext + 1, "  ", 3);
        }
        else // as wide as a mark (drawn twice as large) and its two blanks
            std::memcpy(row.classtext, "    ", 5);
    }
    else
        std::memcpy(row.classtext, cls >= 1 && cls <= 7 ? classtexts[cls - 1] : "    ", 5);
    const char* orders = "Home";
    if (rosterrandom() % 100 > 50) orders = "Guard";
    if (rosterrandom() % 100 > 50) orders = "Attack";
    std::snprintf(row.orders, sizeof row.orders, "%-7s", orders);
    int32_t flags[7];
    abilityflags(t, flags);
    int n = 0;
    for (int k = 0; k < 7; k++)
    {
        if (flags[k] <= 0) continue;
        if (opticons)
            row.abilities[n++] = (char)(ROSTER_FIRSTABILITYGLYPH + k);
        else
        {
            row.abilities[n++] = abilitymarks[k][0];
            row.abilities[n++] = abilitymarks[k][1];
        }
    }
    row.abilities[n] = 0;
    row.extra = rosterrandom() % 10;
    row.selected = c.selected;
    row.slot = slot;
}

template <typename T> int order(T a, T b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

int textorder(const char* a, const char* b)
{
    return order(std::strcmp(a, b), 0);
}

// One pass over neighbouring rows swapping every pair that compares `which`; true when it swapped.
bool sortpass(int which)
{
    bool swapped = false;
    for (int k = 0; k + 1 < rostercount; k++)
        if (ROSTER_compare(k, k + 1) == which)
        {
            ROSTER_swap(k, k + 1);
            swapped = true;
        }
    return swapped;
}
} // namespace

int (*rosterrandom)() = defaultrandom;

RosterCalls rostercalls = {ROSTER_refresh, ROSTER_sort, ROSTER_drawlist, ROSTER_showgridinfo,
                           ROSTER_showrowinfo};

void ROSTER_refresh()
{
    showpage();
    ROSTER_build();
    ROSTER_sort();
    ROSTER_drawlist();
    MENU_highlightroster();
    ROSTER_showrowinfo();
}

void ROSTER_build()
{
    rostercount = 0;
    rosterscroll = 0;
    const int last = noofcreatures < CREATURE_MAXCREATURES ? noofcreatures : CREATURE_MAXCREATURES;
    for (int slot = 1; slot < last && rostercount < ROSTER_MAXROWS; slot++)
    {
        if (!validtype(cc[slot].type)) continue;
        fillrow(rosterrows[rostercount++], slot);
    }
}

int ROSTER_compare(int i, int j)
{
    const RosterRow& a = rosterrows[i];
    const RosterRow& b = rosterrows[j];
    switch (rosterheader)
    {
    case 0:
    {
        const int byname = textorder(a.name, b.name);
        return byname ? byname : order(a.serial, b.serial);
    }
    case 2:
        return order(a.rating, b.rating);
    case 3:
        return textorder(a.classtext, b.classtext);
    case 4:
        return textorder(a.orders, b.orders);
    case 5:
        return textorder(a.abilities, b.abilities);
    case 6:
        return order(a.extra, b.extra);
    default: // the serial column does not sort
        return 0;
    }
}

void ROSTER_swap(int i, int j)
{
    std::swap(rosterrows[i], rosterrows[j]);
}

void ROSTER_sort()
{
    if (rostercount < 2) return;
    // Rows already ascending turn descending; any others become ascending.
    const int which = sortpass(1) ? 1 : -1;
    while (sortpass(which))
    {
    }
}

void ROSTER_linetext(const RosterRow& row, char* out, int size)
{
    std::snprintf(out, (size_t)size, "%-16s%d   %-4d%s%s%s", row.name, (int)row.serial, (int)row.rating,
                  row.classtext, row.orders, row.abilities);
}

void ROSTER_drawlist()
{
    const int lines = shownlines();
    for (int k = 0; k < MENU_ROSTERMAX; k++)
    {
        const int r = rosterscroll + k;
        char text[MENU_TEXTLEN] = "";
        int marked = 0;
        if (k < lines && r >= 0 && r < rostercount)
        {
            ROSTER_linetext(rosterrows[r], text, sizeof text);
            marked = rosterrows[r].selected != 0;
        }
        settext(MENU_ROSTERLINES + k, text);
        // The bars belong to the command page.
        setactive(MENU_BARS + k, MENU_BARS + k, marked && resourcepage == 3);
    }
}

bool ROSTER_rowlive(int row)
{
    if (row < 0 || row >= rostercount) return false;
    const RosterRow& r = rosterrows[row];
    if (r.slot < 1 || r.slot >= CREATURE_MAXCREATURES) return false;
    const Creature& c = cc[r.slot];
    return validtype(c.type) && c.serial == r.serial;
}

void ROSTER_mark(int row, int line, int mark)
{
    if (!ROSTER_rowlive(row)) return;
    rosterrows[row].selected = mark;
    cc[rosterrows[row].slot].selected = mark;
    if (line >= 0 && line < MENU_ROSTERMAX) setactive(MENU_BARS + line, MENU_BARS + line, mark != 0);
}

void ROSTER_showinfo(int type, int life)
{
    if (!validtype(type)) return;
    const CreatureStatics& t = creaturestatics[type];
    char text[MENU_TEXTLEN];
    const int values[8] = {t.level,
                           t.attack,
                           t.defence,
                           (int)t.maxspeed,
                           t.intelligence,
                           t.aggression,
                           (int)t.frameextents[1].y,
                           (int)t.hearing};
    const char* const labels[8] = {"Lev ", "Att ", "Def ", "Spd ", "Int ", "Agr ", "Ht  ", "Hearing "};
    for (int k = 0; k < 8; k++)
    {
        std::snprintf(text, sizeof text, "%s%d", labels[k], values[k]);
        settext(ROSTER_INFOVALUES + k, text);
    }
    std::snprintf(text, sizeof text, "Hp  %d/%d", life == -1 ? (int)t.hitpoints : life, (int)t.hitpoints);
    settext(ROSTER_INFOVALUES + 8, text);
    std::snprintf(text, sizeof text, "Casting Chance %d", (int)t.castchance);
    settext(ROSTER_INFOCHANCE, text);
    std::snprintf(text, sizeof text, "Casting Cost %d", (int)t.castcost);
    settext(ROSTER_INFOCOST, text);
    settext(ROSTER_INFOCLASS, t.kindclass >= 1 && t.kindclass <= 7 ? classnames[t.kindclass - 1] : "");
    for (int k = 0; k < 4; k++) settext(ROSTER_INFODESCRIPTION + k, t.description[k]);
}

void ROSTER_showgridinfo()
{
    const int cell = resourcecell[0];
    const int type = cell >= 0 && cell < MENU_GRIDCELLS ? gridcell[0][cell] : -1;
    if (!validtype(type))
    {
        showblock(0);
        return;
    }
    settext(ROSTER_INFOTITLE, creaturestatics[type].fullname);
    showblock(1);
    ROSTER_showinfo(type, -1);
}

void ROSTER_showrowinfo()
{
    // Line k of the list (from 1) shows row scroll + k - 1; a line past the rows, or a row whose
    // creature has died or given its slot to another since the build, has nothing to show.
    const int row = rosterrow >= 1 ? rosterscroll + rosterrow - 1 : -1;
    if (!ROSTER_rowlive(row))
    {
        showblock(0);
        return;
    }
    const RosterRow& r = rosterrows[row];
    char title[MENU_TEXTLEN];
    std::snprintf(title, sizeof title, "%.16s %d", r.name, (int)r.serial);
    settext(ROSTER_INFOTITLE, title);
    showblock(1);
    const Creature& c = cc[r.slot];
    ROSTER_showinfo(c.type, c.life);
}
