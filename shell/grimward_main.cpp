// grimward_main.cpp: the game program's entry point.
#include "platform/window.h"
#include "shell/app.h"

int main()
{
    int code = APP_main();
    PWIN_shutdown();
    return code;
}
