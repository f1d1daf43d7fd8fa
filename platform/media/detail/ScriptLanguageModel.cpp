/*
 * Splits a script into lowercase ASCII word tokens and turns them into ARPA bigram text. The words
 * are framed by <s> and </s> and counted into sorted maps. They get add-one unigram probabilities
 * and are written with log10 probabilities, backoff weights and halved bigram frequencies, so
 * equal input gives identical text.
 */
#include "platform/media/detail/ScriptLanguageModel.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace cw::detail {

namespace {

bool isWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
}

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", v);
  return text;
}

}  // namespace

std::vector<std::string> recognizerWords(std::string_view script) {
  std::vector<std::string> words;
  std::string word;
  // Trims apostrophes at both ends: "'tis'" becomes tis, and a lone apostrophe adds nothing.
  auto finish = [&] {
    while (!word.empty() && word.front() == '\'') word.erase(word.begin());
    while (!word.empty() && word.back() == '\'') word.pop_back();
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : script) {
    // Any other byte, non-ASCII included, ends the word.
    if (isWordByte(c)) word.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    else finish();
  }
  finish();
  return words;
}

std::string scriptLanguageModel(const std::vector<std::string>& words) {
  if (words.empty()) return "";
  std::vector<std::string> sequence{"<s>"};
  sequence.insert(sequence.end(), words.begin(), words.end());
  sequence.emplace_back("</s>");

  std::map<std::string, double> unigrams;
  std::map<std::pair<std::string, std::string>, double> bigrams;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    unigrams[sequence[i]] += 1;
    if (i + 1 < sequence.size()) bigrams[{sequence[i], sequence[i + 1]}] += 1;
  }
  double total = 0;
  for (const auto& [w, n] : unigrams) total += n;
  const double vocabulary = double(unigrams.size());
  std::map<std::string, double> p;
  // For good morning there are four tokens and four types, so each p is (1 + 1) / (4 + 4) = 0.25.
  for (const auto& [w, n] : unigrams) p[w] = (n + 1) / (total + vocabulary);

  // Half of each history's mass goes to its seen bigrams, half backs off to the unigrams
  // not seen after it.
  std::map<std::string, double> seenMass;
  for (const auto& [pair, n] : bigrams) seenMass[pair.first] += p[pair.second];

  std::string arpa = "\\data\\\nngram 1=" + std::to_string(unigrams.size()) + "\nngram 2=" +
                     std::to_string(bigrams.size()) + "\n\n\\1-grams:\n";
  for (const auto& [w, n] : unigrams) {
    const double rest = 1 - seenMass[w];
    // Backoff spreads the other half over unseen followers; when they hold no mass the weight is
    // 1.
    const double backoff = rest > 1e-9 ? 0.5 / rest : 1.0;
    arpa += number(std::log10(p[w])) + " " + w + " " + number(std::log10(backoff)) + "\n";
  }
  arpa += "\n\\2-grams:\n";
  for (const auto& [pair, n] : bigrams)
    arpa += number(std::log10(0.5 * n / unigrams[pair.first])) + " " + pair.first + " " + pair.second + "\n";
  arpa += "\n\\end\\\n";
  return arpa;
}

}  // namespace cw::detail
