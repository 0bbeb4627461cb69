// globals.cpp: storage of the game's shared scalars.
#include "core/globals.h"

// Defines the switches, counters and options shared across the engine together with their starting
// values; whatever has no initialiser starts at zero. The three atomics can be read while another
// thread writes them, which the plain variables do not allow.
char worldname[64];
int currentroom;
std::atomic<int> playerno{1};
std::atomic<int> networked{0};
std::atomic<int> menustate{1};
int currentscreen;
int nextscreen;
int gamerunning;
float worldscale = 1.0f;

int watchmode;
int waypointmode;
int cameramode;
int keydelay;
int invertmouse = 1;
int freecamblast = 1;
int soundrequest;
int alliesattack;
int aionoff = 1;
int editormode;
int placetype;
int texturing = 1;
float combo;
float thrust;
int creaturepreview;

int appwindow = 0;

unsigned skycolour;
unsigned lightningcolour;
int lightninginterval;
int lightningcountdown;
int thundercounter;
int lightningflash;
int levelframes;

int optclouds = 1;
int optbigpanel = 1;
int optcamlink = 0;
int opteditor = 0;
int opticons = 1;
