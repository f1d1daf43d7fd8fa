// ScriptLanguageModel: a bigram language model of a script's own words, in ARPA text, for
// the recognizer to mix with its generic model so that the words of the script, and their
// order, are expected. Unigrams carry the words' frequencies with add-one smoothing; each
// bigram seen in the script keeps half of its relative frequency and the rest backs off.
//
//   std::vector<std::string> words = recognizerWords("Good morning, everyone!");
//   std::string arpa = scriptLanguageModel(words);   // \data\ ngram 1=5 ngram 2=4 ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cw::detail {

// Any thread; pure. The script's words as the dictionary spells them: runs of ASCII letters,
// digits and apostrophes, lowercased, with apostrophes at either end dropped.
[[nodiscard]] std::vector<std::string> recognizerWords(std::string_view script);

// Any thread; pure. Sentence marks <s> and </s> frame the sequence. Empty without words.
[[nodiscard]] std::string scriptLanguageModel(const std::vector<std::string>& words);

}  // namespace cw::detail
