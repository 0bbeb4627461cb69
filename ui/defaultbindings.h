// defaultbindings.h: the key bindings the configuration defaults make, in order (action name, key
// name). The sample content generator writes the same list into Config/Default.cfg.
#pragma once

static const char* const CONFIG_defaultbindings[][2] = {
    {"NextSpell", "1"},
    {"PrevSpell", "2"},
    {"Console", "9"},
    {"ResetDemo", "0"},
    {"Forwards", "cursorup"},
    {"Backwards", "cursordown"},
    {"Left", "cursorleft"},
    {"Right", "cursorright"},
    {"FlipMouse", "u"},
    {"ChangeWeapon", "space"},
    {"MusicOnOff", "m"},
    {"CursorOnOff", "lshift"},
    {"Up", "a"},
    {"Down", "z"},
    {"CreatureCam", "c"},
    {"AiOnOff", "i"},
    {"Reset", "o"},
    {"Watch", "w"},
    {"FovUp", "="},
    {"FovDown", "-"},
    {"CameraMode", "j"},
    {"FilterMode", "7"},
};
