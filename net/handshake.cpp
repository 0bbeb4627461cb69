// handshake.cpp: the start-up handshake step.
#include "net/handshake.h"

#include "core/oswin.h"
#include "core/globals.h"

void NET_waitforplayers()
{
    if (networked < 1)
    {
        // Single play: there is nobody to wait for.
        LOG_write("\n menustate 0");
        menustate = 0;
        LOG_flush();
        return;
    }
    // The host's number hand-out and the joined peers' number request are wired here when the
    // session and its messages land.
}
