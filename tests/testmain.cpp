// testmain.cpp: the test runner's entry. Tests run headless on SDL's dummy drivers and
// OpenAL's null backend unless the environment says otherwise, with the layers connected as the
// program connects them.
#include <cstdlib>
#include <gtest/gtest.h>

#include "shell/app.h"

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    APP_connectlayers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
