// HtmlReader: the text a browser shows of a web page, for the web pages word processors save
// under a Word name (a "web page" save, an "export to Word"). Parsed by libxml2's HTML parser
// as a stream of elements, so no tree is built.
//
// Blocks (paragraphs, headings, divisions, list items) end with "\n", <br> gives U+2028, a
// table cell ends with "\t" and a row with "\n"; white space collapses as a browser collapses
// it, except in <pre>. List items begin with their marker and a tab ("•\t", "2.\t", "b.\t");
// the marker Word writes for readers without lists (a span styled "mso-list:Ignore") is read
// as that marker, its Symbol or Wingdings letters as the letters they show. The head, scripts,
// styles, comments and Word's conditional comments are dropped. Nothing is fetched. A page
// whose elements nest more than 10,000 deep is refused.
//
//   if (looksLikeHtml(bytes)) ImportResult r = readHtml(bytes);
//
// Pure; any thread.
#pragma once

#include <string_view>

#include "app/settings/import/ImportResult.h"

namespace cw {

[[nodiscard]] ImportResult readHtml(std::string_view bytes);

// True when the bytes, after a byte-order mark, white space, comments and an XML declaration,
// begin with an HTML document type or an element that begins pages and page fragments
// (<html>, <head>, <body>, <meta>, <title>, <style>, <div>, <table>, <p>, <h1> to <h3>).
[[nodiscard]] bool looksLikeHtml(std::string_view bytes);

}  // namespace cw
