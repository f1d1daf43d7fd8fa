// The five-line script the speech tests read aloud; the recorded transcripts in
// tests/handsfree/fixtures were made from it.
#pragma once

namespace cw::test {

inline constexpr const char* kScript =
    "Good morning everyone and welcome to the show.\n"
    "Today we will talk about the weather and the news.\n"
    "After that we will hear from our guests about their new book.\n"
    "Then we will close with some music from the band.\n"
    "Thank you all for watching and have a wonderful evening.\n";

}  // namespace cw::test
