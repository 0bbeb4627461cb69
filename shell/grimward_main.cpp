// grimward_main.cpp: the game program's entry point.
#include "platform/window.h"
#include "shell/app.h"

int main()
{
    // The program instance is 1; the command line and show command are not used.
    int code = WinMain(1, 0, "", 1);
    PWIN_shutdown();
    return code;
}
