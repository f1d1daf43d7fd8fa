// XmlStream: a SAX reader over expat for the parts of a Word package, fed in chunks. Element
// and attribute names arrive as local names (the prefix cut off), so documents of either
// namespace family read alike. A document type declaration is refused: no entity is defined
// or expanded, and no external one is ever fetched. Nesting deeper than kMaxXmlNesting is refused.
//
//   XmlStream xml(handler);
//   xml.feed(chunk); ... ; bool ok = xml.finish(error);
//
// Pure; one thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace cw {

// Elements nested deeper than this refuse the document, as the preference file refuses deep
// nesting: real documents stay far below it.
inline constexpr int kMaxXmlNesting = 512;

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attributes` alternate local name and value and end with a null pointer, as expat gives them.
  virtual void start(std::string_view local, const char** attributes) = 0;
  virtual void end(std::string_view local) = 0;
  virtual void text(std::string_view data) = 0;
};

// The value of the attribute with the local name `local`; none when absent.
[[nodiscard]] const char* xmlAttribute(const char** attributes, std::string_view local);

class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // False once the XML is malformed or refused; `error` then says why.
  bool feed(std::string_view chunk, std::string& error);
  bool finish(std::string& error);

 private:
  struct Impl;
  Impl* impl_;
};

[[nodiscard]] inline std::string_view xmlLocalName(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

}  // namespace cw
