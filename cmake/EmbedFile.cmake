# Writes a C++ source that holds a file's bytes unchanged as a std::string_view.
#   cmake -DINPUT=page.html -DOUTPUT=Page.cpp -DHEADER=app/remote/Page.h -DNAME=page -P EmbedFile.cmake
# The header declares `extern const std::string_view NAME;` in namespace cw.
foreach(var INPUT OUTPUT HEADER NAME)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "EmbedFile.cmake: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "EmbedFile.cmake: ${INPUT} is empty")
endif()

# Sixteen bytes a line, each as a character literal.
set(lines "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," chunk "${chunk}")
  string(APPEND lines "    ${chunk}\n")
  math(EXPR offset "${offset} + 32")
endwhile()

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; edit that file instead.
#include \"${HEADER}\"

namespace cw {
namespace {
constexpr char kBytes[${size}] = {
${lines}};
}  // namespace

constinit const std::string_view ${NAME}{kBytes, sizeof kBytes};

}  // namespace cw
")
# Rewriting an unchanged source would recompile it for nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
