// gen_config.cpp: the key configuration files under Config/: the name file, the default
// configuration with every default binding written out, and the eight slot files.
#include "gen.h"
#include "../ui/defaultbindings.h"

namespace
{

std::string bindings_text()
{
    std::string s;
    for (auto& b : CONFIG_defaultbindings) s += gen_fmt("setkey %s %s\n", b[0], b[1]);
    return s;
}

void gen_config()
{
    gen_text("Config/ConfigName.cfg", "Default\n");
    gen_text("Config/Default.cfg", "configname Default\n" + bindings_text());

    // Slot 1 is the editor set-up: the editor option comes before the editor-only keys.
    gen_text("Config/cfg1.cfg", "configname Editor\n"
                                "editor\n" +
                                    bindings_text() +
                                    "setkey EditMode e\n"
                                    "setkey FreeCam f\n"
                                    "setkey InsertMode tab\n"
                                    "setkey Insert insert\n"
                                    "setkey Delete delete\n"
                                    "setkey InsertType pageup\n"
                                    "setkey InsertTypeBack pagedown\n"
                                    "setkey DimLight [\n"
                                    "setkey BrightenLight ]\n"
                                    "setkey RedUp r\n"
                                    "setkey GreenUp g\n"
                                    "setkey BlueUp b\n"
                                    "setkey RedDown t\n"
                                    "setkey GreenDown h\n"
                                    "setkey BlueDown n\n"
                                    "setkey TexturesOnOff x\n"
                                    "setkey FillSpell kp1\n"
                                    "setkey FillCreature kp2\n");
    // Slot 2: inverted mouse, small panel, keypad movement.
    gen_text("Config/cfg2.cfg", "configname Keypad\n"
                                "invertmouse\n"
                                "smallpanel\n" +
                                    bindings_text() +
                                    "setkey Forwards kp8\n"
                                    "setkey Backwards kp2\n"
                                    "setkey Left kp4\n"
                                    "setkey Right kp6\n"
                                    "setkey Up kp9\n"
                                    "setkey Down kp3\n");
    // Slot 3: no clouds, camera link on, command icons.
    gen_text("Config/cfg3.cfg", "configname Classic\n"
                                "cloudsoff\n"
                                "camlink\n"
                                "icons\n" +
                                    bindings_text());
    for (int n = 4; n <= 8; n++)
        gen_text(gen_fmt("Config/cfg%d.cfg", n), gen_fmt("configname Slot%d\n", n) + bindings_text());
}
} // namespace
GEN_REGISTER("10config", gen_config);
