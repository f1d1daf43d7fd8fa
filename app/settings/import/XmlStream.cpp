/*
 * Wraps an expat parser so that an XmlHandler sees element starts, element ends and text, with
 * every name cut to its local part. The private Impl is expat's user data: its static callbacks
 * count depth, build a null-terminated attribute array for the handler, and stop the parser on a
 * document type declaration or on too deep nesting, recording which in a flag. feed and finish
 * forward to XML_Parse; when that fails, reportXml turns those flags, or else expat's own error,
 * into the message.
 */
#include "app/settings/import/XmlStream.h"

#include <expat.h>

#include <climits>
#include <vector>

namespace cw {
namespace {

// One pass over a name from expat: its local part (after the last colon).
std::string_view expatLocalName(const XML_Char* name) {
  // The returned view points into expat's null-terminated string, so its data() is itself a C
  // string ending where the name ends.
  const XML_Char* local = name;
  const XML_Char* p = name;
  for (; *p; ++p)
    if (*p == ':') local = p + 1;
  return {local, static_cast<std::size_t>(p - local)};
}

}  // namespace

struct XmlStream::Impl {
  XML_Parser parser = nullptr;
  XmlHandler* handler = nullptr;
  bool refused = false;
  bool tooDeep = false;
  int depth = 0;
  std::vector<const char*> localAttributes;

  static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
    auto* impl = static_cast<Impl*>(self);
    // Depth rises before the check, so the element at level kMaxXmlNesting + 1 stops parsing and
    // never reaches the handler.
    if (++impl->depth > kMaxXmlNesting) {
      impl->tooDeep = true;
      XML_StopParser(impl->parser, XML_FALSE);
      return;
    }
    // One array is reused for every element, so the pointers handed to start stay valid only
    // during that call.
    impl->localAttributes.clear();
    for (const XML_Char** a = attributes; a && *a; a += 2) {
      impl->localAttributes.push_back(expatLocalName(a[0]).data());
      impl->localAttributes.push_back(a[1]);
    }
    // The trailing null ends the array, which xmlAttribute relies on.
    impl->localAttributes.push_back(nullptr);
    impl->handler->start(expatLocalName(name), impl->localAttributes.data());
  }
  static void onEnd(void* self, const XML_Char* name) {
    auto* impl = static_cast<Impl*>(self);
    --impl->depth;
    impl->handler->end(expatLocalName(name));
  }
  // expat may split one run of text across several calls, so handlers must join the pieces.
  static void onText(void* self, const XML_Char* s, int len) {
    static_cast<Impl*>(self)->handler->text(std::string_view(s, static_cast<std::size_t>(len)));
  }
  static void onDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* impl = static_cast<Impl*>(self);
    // The flag is what lets reportXml tell this stop apart from a syntax error.
    impl->refused = true;
    XML_StopParser(impl->parser, XML_FALSE);
  }
};

const char* xmlAttribute(const char** attributes, std::string_view local) {
  for (const char** a = attributes; a && *a; a += 2)
    if (std::string_view(a[0]) == local) return a[1];
  return nullptr;
}

XmlStream::XmlStream(XmlHandler& handler) : impl_(new Impl) {
  impl_->handler = &handler;
  impl_->parser = XML_ParserCreate("UTF-8");
  XML_SetUserData(impl_->parser, impl_);
  XML_SetElementHandler(impl_->parser, &Impl::onStart, &Impl::onEnd);
  XML_SetCharacterDataHandler(impl_->parser, &Impl::onText);
  XML_SetStartDoctypeDeclHandler(impl_->parser, &Impl::onDoctype);
  // Parameter entities are never parsed, so no external DTD subset is read.
  XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream() {
  XML_ParserFree(impl_->parser);
  delete impl_;
}

namespace {

bool reportXml(XML_Parser parser, bool refused, bool tooDeep, std::string& error) {
  // The flags are checked first because a stopped parse only reports that it was aborted, which
  // would not say why.
  if (refused) {
    error = "XML with a document type declaration is refused";
  } else if (tooDeep) {
    error = "XML nested deeper than " + std::to_string(kMaxXmlNesting) + " levels is refused";
  } else {
    error = std::string("malformed XML at line ") + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
            XML_ErrorString(XML_GetErrorCode(parser));
  }
  // Always false, so callers can return its result directly.
  return false;
}

}  // namespace

bool XmlStream::feed(std::string_view chunk, std::string& error) {
  while (!chunk.empty()) {
    // XML_Parse takes an int length, so a larger chunk is fed in pieces of at most INT_MAX / 2
    // bytes.
    const std::size_t n = std::min<std::size_t>(chunk.size(), INT_MAX / 2);
    if (XML_Parse(impl_->parser, chunk.data(), static_cast<int>(n), XML_FALSE) != XML_STATUS_OK)
      return reportXml(impl_->parser, impl_->refused, impl_->tooDeep, error);
    chunk.remove_prefix(n);
  }
  return true;
}

bool XmlStream::finish(std::string& error) {
  // The empty final call lets expat report a document that ends with elements still open.
  if (XML_Parse(impl_->parser, "", 0, XML_TRUE) != XML_STATUS_OK) return reportXml(impl_->parser, impl_->refused, impl_->tooDeep, error);
  return true;
}

}  // namespace cw
