// renderimports.h: the calls render/ makes up the stack, to the world and the game above it, as one
// table. APP_connectlayers fills it once at program start; a null entry is skipped.
#pragma once

struct RenderImports
{
    // From the load of the visible rooms' textures, for each room in direct sight: applies that
    // room's sky settings (the world's sky routine).
    void (*applysky)(int room);
    // From the room texture refresh, before the unmarked textures go: marks the room objects'
    // textures kept (the game's room objects).
    void (*protectobjecttextures)();
};
extern RenderImports renderimports;
