#include "platform/foundation/KeyCodes.h"

#include <linux/input-event-codes.h>

#include <cstddef>

namespace cw {
namespace {

struct KeyPair {
  std::uint32_t from;
  std::uint16_t to;
};

// Key positions of the ANSI keyboard and their stored codes.
constexpr KeyPair kEvdevKeys[] = {
    {KEY_A, 0},         {KEY_S, 1},          {KEY_D, 2},          {KEY_F, 3},         {KEY_H, 4},
    {KEY_G, 5},         {KEY_Z, 6},          {KEY_X, 7},          {KEY_C, 8},         {KEY_V, 9},
    {KEY_B, 11},        {KEY_Q, 12},         {KEY_W, 13},         {KEY_E, 14},        {KEY_R, 15},
    {KEY_Y, 16},        {KEY_T, 17},         {KEY_1, 18},         {KEY_2, 19},        {KEY_3, 20},
    {KEY_4, 21},        {KEY_6, 22},         {KEY_5, 23},         {KEY_EQUAL, 24},    {KEY_9, 25},
    {KEY_7, 26},        {KEY_MINUS, 27},     {KEY_8, 28},         {KEY_0, 29},        {KEY_RIGHTBRACE, 30},
    {KEY_O, 31},        {KEY_U, 32},         {KEY_LEFTBRACE, 33}, {KEY_I, 34},        {KEY_P, 35},
    {KEY_ENTER, 36},    {KEY_L, 37},         {KEY_J, 38},         {KEY_APOSTROPHE, 39}, {KEY_K, 40},
    {KEY_SEMICOLON, 41}, {KEY_BACKSLASH, 42}, {KEY_COMMA, 43},    {KEY_SLASH, 44},    {KEY_N, 45},
    {KEY_M, 46},        {KEY_DOT, 47},       {KEY_TAB, 48},       {KEY_SPACE, 49},    {KEY_GRAVE, 50},
    {KEY_BACKSPACE, 51}, {KEY_ESC, 53},      {KEY_F5, 96},        {KEY_F6, 97},       {KEY_F7, 98},
    {KEY_F3, 99},       {KEY_F8, 100},       {KEY_F9, 101},       {KEY_F11, 103},     {KEY_F10, 109},
    {KEY_F12, 111},     {KEY_DELETE, 117},   {KEY_F4, 118},       {KEY_F2, 120},      {KEY_F1, 122},
    {KEY_LEFT, 123},    {KEY_RIGHT, 124},    {KEY_DOWN, 125},     {KEY_UP, 126},
    // The navigation block; Insert sits where a Mac keyboard has Help.
    {KEY_INSERT, 114},  {KEY_HOME, 115},     {KEY_PAGEUP, 116},   {KEY_END, 119},     {KEY_PAGEDOWN, 121},
    // F13-F20 (a Mac keyboard has no F21 and above).
    {KEY_F13, 105},     {KEY_F14, 107},      {KEY_F15, 113},      {KEY_F16, 106},     {KEY_F17, 64},
    {KEY_F18, 79},      {KEY_F19, 80},       {KEY_F20, 90},
    // The ISO key beside Left Shift.
    {KEY_102ND, 10},
};

// Printable Qt::Key values are their ASCII codes (letters upper case). Both symbols of each
// ANSI key are listed, so Shift+1 reported as "!" still lands on the 1 key.
constexpr KeyPair kQtPrintableKeys[] = {
    {'A', 0},   {'S', 1},   {'D', 2},   {'F', 3},   {'H', 4},   {'G', 5},   {'Z', 6},   {'X', 7},
    {'C', 8},   {'V', 9},   {'B', 11},  {'Q', 12},  {'W', 13},  {'E', 14},  {'R', 15},  {'Y', 16},
    {'T', 17},  {'O', 31},  {'U', 32},  {'I', 34},  {'P', 35},  {'L', 37},  {'J', 38},  {'K', 40},
    {'N', 45},  {'M', 46},  {'1', 18},  {'!', 18},  {'2', 19},  {'@', 19},  {'3', 20},  {'#', 20},
    {'4', 21},  {'$', 21},  {'6', 22},  {'^', 22},  {'5', 23},  {'%', 23},  {'=', 24},  {'+', 24},
    {'9', 25},  {'(', 25},  {'7', 26},  {'&', 26},  {'-', 27},  {'_', 27},  {'8', 28},  {'*', 28},
    {'0', 29},  {')', 29},  {']', 30},  {'}', 30},  {'[', 33},  {'{', 33},  {'\'', 39}, {'"', 39},
    {';', 41},  {':', 41},  {'\\', 42}, {'|', 42},  {',', 43},  {'<', 43},  {'/', 44},  {'?', 44},
    {'.', 47},  {'>', 47},  {'`', 50},  {'~', 50},  {' ', 49},
};

// Qt::Key values of the special keys.
constexpr KeyPair kQtSpecialKeys[] = {
    {0x01000000, 53},   // Key_Escape
    {0x01000001, 48},   // Key_Tab
    {0x01000002, 48},   // Key_Backtab: Shift+Tab
    {0x01000003, 51},   // Key_Backspace
    {0x01000004, 36},   // Key_Return
    {0x01000007, 117},  // Key_Delete
    {0x01000012, 123},  // Key_Left
    {0x01000013, 126},  // Key_Up
    {0x01000014, 124},  // Key_Right
    {0x01000015, 125},  // Key_Down
    {0x01000030, 122},  // Key_F1
    {0x01000031, 120},  // Key_F2
    {0x01000032, 99},   // Key_F3
    {0x01000033, 118},  // Key_F4
    {0x01000034, 96},   // Key_F5
    {0x01000035, 97},   // Key_F6
    {0x01000036, 98},   // Key_F7
    {0x01000037, 100},  // Key_F8
    {0x01000038, 101},  // Key_F9
    {0x01000039, 109},  // Key_F10
    {0x0100003A, 103},  // Key_F11
    {0x0100003B, 111},  // Key_F12
    {0x01000006, 114},  // Key_Insert
    {0x01000058, 114},  // Key_Help
    {0x01000010, 115},  // Key_Home
    {0x01000016, 116},  // Key_PageUp
    {0x01000011, 119},  // Key_End
    {0x01000017, 121},  // Key_PageDown
    {0x0100003C, 105},  // Key_F13
    {0x0100003D, 107},  // Key_F14
    {0x0100003E, 113},  // Key_F15
    {0x0100003F, 106},  // Key_F16
    {0x01000040, 64},   // Key_F17
    {0x01000041, 79},   // Key_F18
    {0x01000042, 80},   // Key_F19
    {0x01000043, 90},   // Key_F20
};

template <std::size_t N>
std::optional<std::uint16_t> find(const KeyPair (&table)[N], std::uint32_t from) {
  for (const KeyPair& p : table)
    if (p.from == from) return p.to;
  return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> keyCodeForEvdev(std::uint32_t evdevCode) { return find(kEvdevKeys, evdevCode); }

std::optional<std::uint16_t> keyCodeForX11Keycode(std::uint32_t x11Keycode) {
  if (x11Keycode < kX11KeycodeOffset) return std::nullopt;
  return keyCodeForEvdev(x11Keycode - kX11KeycodeOffset);
}

std::optional<std::uint16_t> keyCodeForQtKey(int qtKey) {
  if (qtKey < 0) return std::nullopt;
  const auto key = static_cast<std::uint32_t>(qtKey);
  if (key < 0x80) return find(kQtPrintableKeys, key);
  return find(kQtSpecialKeys, key);
}

std::optional<std::uint16_t> translateKey(std::uint32_t x11Keycode, int qtKey) {
  if (x11Keycode != 0) return keyCodeForX11Keycode(x11Keycode);
  return keyCodeForQtKey(qtKey);
}

std::uint32_t shortcutModifiers(std::uint32_t qtModifiers) {
  std::uint32_t out = 0;
  if (qtModifiers & kQtShiftModifier) out |= kShortcutShift;
  if (qtModifiers & kQtControlModifier) out |= kShortcutCommand;
  if (qtModifiers & kQtMetaModifier) out |= kShortcutControl;
  if (qtModifiers & kQtAltModifier) out |= kShortcutOption;
  return out;
}

}  // namespace cw
