// The window's key presses and text input as the emulated keyboard's keys.
#include <gtest/gtest.h>

#include "platform/window/window_keys.h"

namespace pendula {
namespace {

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }

struct PressCase {
  SDL_Keycode key;
  Uint16 modifiers;
  std::string text;
};

class WindowKeyPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(WindowKeyPress, GivesTheKey) {
  const PressCase& c = GetParam();
  EXPECT_EQ(keyTextOfKeyPress(c.key, c.modifiers), c.text)
      << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyPress,
    ::testing::Values(
        PressCase{SDLK_RETURN, KMOD_NONE, "\r"}, PressCase{SDLK_KP_ENTER, KMOD_NUM, "\r"},
        PressCase{SDLK_BACKSPACE, KMOD_NONE, "\b"}, PressCase{SDLK_TAB, KMOD_NONE, "\t"},
        PressCase{SDLK_TAB, KMOD_LSHIFT, scan(15)}, PressCase{SDLK_ESCAPE, KMOD_NONE, "\x1b"},
        PressCase{SDLK_a, KMOD_LCTRL, "\x01"}, PressCase{SDLK_c, KMOD_RCTRL, "\x03"},
        PressCase{SDLK_z, KMOD_LCTRL | KMOD_SHIFT, "\x1a"},
        // AltGr (Ctrl+Alt) and plain letters type text: no key here.
        PressCase{SDLK_q, KMOD_LCTRL | KMOD_RALT, ""}, PressCase{SDLK_e, KMOD_NONE, ""},
        PressCase{SDLK_1, KMOD_NONE, ""}, PressCase{SDLK_LSHIFT, KMOD_NONE, ""},
        PressCase{SDLK_UP, KMOD_NONE, scan(72)}, PressCase{SDLK_DOWN, KMOD_NONE, scan(80)},
        PressCase{SDLK_LEFT, KMOD_NONE, scan(75)}, PressCase{SDLK_RIGHT, KMOD_SHIFT, scan(77)},
        PressCase{SDLK_HOME, KMOD_NONE, scan(71)}, PressCase{SDLK_END, KMOD_NONE, scan(79)},
        PressCase{SDLK_PAGEUP, KMOD_NONE, scan(73)}, PressCase{SDLK_PAGEDOWN, KMOD_NONE, scan(81)},
        PressCase{SDLK_INSERT, KMOD_NONE, scan(82)}, PressCase{SDLK_DELETE, KMOD_NONE, scan(83)},
        PressCase{SDLK_F1, KMOD_NONE, scan(59)}, PressCase{SDLK_F10, KMOD_NONE, scan(68)},
        PressCase{SDLK_F11, KMOD_NONE, scan(133)}, PressCase{SDLK_F12, KMOD_NONE, scan(134)},
        // The keypad: cursor keys with Num Lock off, digits (text input) with it on.
        PressCase{SDLK_KP_8, KMOD_NONE, scan(72)}, PressCase{SDLK_KP_3, KMOD_NONE, scan(81)},
        PressCase{SDLK_KP_PERIOD, KMOD_NONE, scan(83)}, PressCase{SDLK_KP_8, KMOD_NUM, ""}));

TEST(WindowTextInput, CharactersInCodePage437) {
  struct Case {
    const char* utf8;
    std::vector<std::string> keys;
  } cases[] = {
      {"e", {"e"}},
      {"E+-", {"E", "+", "-"}},
      {"\xc3\xa4\xc3\x9f", {"\x84", "\xe1"}},  // ä ß from a German layout
      {"\xe2\x82\xac", {}},                    // € is not in code page 437
      {"\xc3", {}},                            // a broken character
      {"a\xff"
       "b",
       {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(keyTextsOfTextInput(c.utf8), c.keys) << c.utf8;
}

}  // namespace
}  // namespace pendula
