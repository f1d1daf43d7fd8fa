# Fails when a file of app/ outside a qt/ folder (the composition root in app/cuewright aside)
# includes Qt, the Qt platform layer (platform/ui) or a header from a qt/ folder, so that the
# path alone tells whether a file needs a display.
#   cmake -DROOT=/path/to/source -P tests/QtIncludeCheck.cmake
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "QtIncludeCheck.cmake: ROOT is not set")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
set(offenders "")
set(checked 0)
foreach(file IN LISTS files)
  if(file MATCHES "/qt/" OR file MATCHES "^app/cuewright/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<Q[A-Za-z]*[>/]" OR line MATCHES "<qt" OR line MATCHES "\"platform/ui/"
       OR line MATCHES "\"[^\"]*/qt/[^\"]*\"")
      string(STRIP "${line}" line)
      list(APPEND offenders "${file}: ${line}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "QtIncludeCheck.cmake: no files found under ${ROOT}/app")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "Qt outside a qt/ folder (move the file into its feature's qt/ folder):\n  ${text}")
endif()
message(STATUS "${checked} files outside qt/ folders include no Qt")
