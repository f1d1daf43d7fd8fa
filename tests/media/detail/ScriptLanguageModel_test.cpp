/*
 * Tests recognizerWords, which splits a script into lowercase words, and scriptLanguageModel,
 * which turns a word list into ARPA bigram text. A small reader parses that text back so the tests
 * can check the declared counts, the end marker and the unigram set. It also checks that unigram
 * probabilities sum to one, the bigram values for a short script, and that each history's backoff
 * weight completes a distribution.
 */
#include "platform/media/detail/ScriptLanguageModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace cw::detail {
namespace {

TEST(RecognizerWords, SplitsAndLowercasesAsTheDictionarySpells) {
  struct Case {
    const char* script;
    std::vector<std::string> words;
  };
  // Apostrophes inside a word stay and those at its edges go, digits count as word characters, and
  // the two non-ASCII bytes after "caf" are dropped; punctuation alone yields no words.
  const Case cases[] = {
      {"Hello, World!", {"hello", "world"}},
      {"Don't stop\nbelievin'", {"don't", "stop", "believin"}},
      {"'quoted' -- 42 times", {"quoted", "42", "times"}},
      {"caf\xc3\xa9 au lait", {"caf", "au", "lait"}},
      {"", {}},
      {"?!  ...", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(recognizerWords(c.script), c.words) << c.script;
}

// Holds only what the test checks: the entries, the counts from the "ngram N=" header lines, and
// whether the end marker was seen.
struct Arpa {
  std::map<std::string, std::pair<double, double>> unigrams;  // word -> (log10 p, log10 backoff)
  std::map<std::string, std::map<std::string, double>> bigrams;
  std::size_t declared1 = 0, declared2 = 0;
  bool ended = false;
};

// Reads line by line, tracking the current section. A 1-gram line is probability, word and
// backoff, and a 2-gram line is probability and two words. Other lines outside a section are
// ignored.
Arpa parse(const std::string& text) {
  Arpa a;
  std::istringstream in(text);
  std::string line;
  int section = 0;
  while (std::getline(in, line)) {
    // rfind from position 0 matches only a prefix.
    if (line.rfind("ngram 1=", 0) == 0) a.declared1 = std::stoul(line.substr(8));
    else if (line.rfind("ngram 2=", 0) == 0) a.declared2 = std::stoul(line.substr(8));
    else if (line == "\\1-grams:") section = 1;
    else if (line == "\\2-grams:") section = 2;
    else if (line == "\\end\\") a.ended = true;
    else if (!line.empty() && section == 1) {
      std::istringstream f(line);
      double p, b;
      std::string w;
      f >> p >> w >> b;
      a.unigrams[w] = {p, b};
    } else if (!line.empty() && section == 2) {
      std::istringstream f(line);
      double p;
      std::string w1, w2;
      f >> p >> w1 >> w2;
      a.bigrams[w1][w2] = p;
    }
  }
  return a;
}

TEST(ScriptLanguageModel, IsAWellFormedBigramModelOfTheScript) {
  // The script has four distinct words; with the sentence markers <s> and </s> that makes six
  // unigrams.
  const Arpa a = parse(scriptLanguageModel({"the", "show", "and", "the", "news"}));
  EXPECT_TRUE(a.ended);
  EXPECT_EQ(a.declared1, a.unigrams.size());
  std::size_t bigramCount = 0;
  for (const auto& [w, next] : a.bigrams) bigramCount += next.size();
  EXPECT_EQ(a.declared2, bigramCount);
  for (const char* w : {"<s>", "</s>", "the", "show", "and", "news"}) EXPECT_TRUE(a.unigrams.count(w)) << w;
  EXPECT_EQ(a.unigrams.size(), 6u);

  double total = 0;
  // pow(10, ·) undoes the log10 probabilities; all six entries together must sum to one.
  for (const auto& [w, pb] : a.unigrams) total += std::pow(10.0, pb.first);
  EXPECT_NEAR(total, 1.0, 1e-4);
  // "the" is followed by "show" once and "news" once: half of the mass, shared.
  EXPECT_NEAR(std::pow(10.0, a.bigrams.at("the").at("show")), 0.25, 1e-5);
  EXPECT_NEAR(std::pow(10.0, a.bigrams.at("the").at("news")), 0.25, 1e-5);
  // <s> has only one follower and news has only </s>, yet each gets 0.5, so half of every seen
  // history's mass goes to its seen bigrams.
  EXPECT_NEAR(std::pow(10.0, a.bigrams.at("<s>").at("the")), 0.5, 1e-5);
  EXPECT_NEAR(std::pow(10.0, a.bigrams.at("news").at("</s>")), 0.5, 1e-5);
  // Each history's seen bigrams and its backed-off rest sum to one.
  for (const auto& [history, next] : a.bigrams) {
    double seen = 0, seenUnigrams = 0;
    for (const auto& [w, p] : next) {
      seen += std::pow(10.0, p);
      seenUnigrams += std::pow(10.0, a.unigrams.at(w).first);
    }
    // The backoff weight times the unigram mass of the unseen followers must make up the rest of
    // the history's probability.
    const double backoff = std::pow(10.0, a.unigrams.at(history).second);
    EXPECT_NEAR(seen + backoff * (1 - seenUnigrams), 1.0, 1e-4) << history;
  }
}

// An empty word list gives an empty string, not a model with no entries.
TEST(ScriptLanguageModel, NoWordsNoModel) { EXPECT_EQ(scriptLanguageModel({}), ""); }

}  // namespace
}  // namespace cw::detail
