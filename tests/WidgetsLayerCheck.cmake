# Fails when app/widgets, what several features' views are drawn with, includes a feature:
# it may include itself, the model's value types and the platform layer, so that every
# feature can use it and none is reached through it.
#   cmake -DROOT=/path/to/source -P tests/WidgetsLayerCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "WidgetsLayerCheck.cmake: ROOT is not set")
endif()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/app/widgets/*.h" "${ROOT}/app/widgets/*.cpp")
set(offenders "")
foreach(file IN LISTS files)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    if(NOT included MATCHES "^app/(widgets|model)/")
      list(APPEND offenders "${file} includes ${included}")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "WidgetsLayerCheck.cmake: no files found under ${ROOT}/app/widgets")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "app/widgets includes a feature (move the shared part into app/widgets):\n  ${text}")
endif()
message(STATUS "${count} files of app/widgets include no feature")
