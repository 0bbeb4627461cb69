// demoview_main.cpp: the entry of the engine demo program.
#include "demo/demo.h"
#include "platform/window.h"

int main()
{
    if (!PWIN_startup()) return 1;
    int code = demo::DEMO_winmain();
    PWIN_shutdown();
    return code;
}
