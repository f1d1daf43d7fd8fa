#include "app/model/CueWrightShortcut.h"

namespace cw {

std::string CueWrightShortcut::modifierSymbols(std::uint64_t m) {
  std::string out;
  if (m & kControl) out += "\u2303";
  if (m & kOption) out += "\u2325";
  if (m & kShift) out += "\u21E7";
  if (m & kCommand) out += "\u2318";
  return out;
}

std::string CueWrightShortcut::keyName(std::uint16_t code) {
  switch (code) {
    case 0: return "A";
    case 1: return "S";
    case 2: return "D";
    case 3: return "F";
    case 4: return "H";
    case 5: return "G";
    case 6: return "Z";
    case 7: return "X";
    case 8: return "C";
    case 9: return "V";
    case 11: return "B";
    case 12: return "Q";
    case 13: return "W";
    case 14: return "E";
    case 15: return "R";
    case 16: return "Y";
    case 17: return "T";
    case 18: return "1";
    case 19: return "2";
    case 20: return "3";
    case 21: return "4";
    case 22: return "6";
    case 23: return "5";
    case 25: return "9";
    case 26: return "7";
    case 28: return "8";
    case 29: return "0";
    case 31: return "O";
    case 32: return "U";
    case 34: return "I";
    case 35: return "P";
    case 36: return "\u21B5";
    case 37: return "L";
    case 38: return "J";
    case 40: return "K";
    case 45: return "N";
    case 46: return "M";
    case 48: return "Tab";
    case 49: return "Space";
    case 51: return "\u232B";
    case 53: return "\u238B";
    case 96: return "F5";
    case 97: return "F6";
    case 98: return "F7";
    case 99: return "F3";
    case 100: return "F8";
    case 101: return "F9";
    case 103: return "F11";
    case 109: return "F10";
    case 111: return "F12";
    case 117: return "\u2326";
    case 118: return "F4";
    case 120: return "F2";
    case 122: return "F1";
    case 123: return "\u2190";
    case 124: return "\u2192";
    case 125: return "\u2193";
    case 126: return "\u2191";
    default: return "Key " + std::to_string(code);
  }
}

}  // namespace cw
