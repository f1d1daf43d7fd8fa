# Fails when a folder of app/capture includes one it must not, so that the camera side's concerns
# keep pointing one way: devices, enhancement and recording stand alone, virtualcamera uses
# devices, capture/ itself uses those four, panel uses capture/ and what it uses. No folder uses
# another's qt/ but panel, whose views show capture/qt's previews.
#   cmake -DROOT=/path/to/source -P tests/CaptureLayersCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED ROOT)
  message(FATAL_ERROR "CaptureLayersCheck.cmake: ROOT is not set")
endif()

set(subfolders devices enhancement recording virtualcamera panel)
set(allowed_devices "")
set(allowed_enhancement "")
set(allowed_recording "")
set(allowed_virtualcamera devices)
set(allowed_core devices enhancement recording virtualcamera)
set(allowed_panel core devices enhancement recording virtualcamera)

# The concern of a path under app/capture: one of the sub-folders, or core for capture/ itself.
function(capture_concern path out)
  set(concern core)
  foreach(sub IN LISTS subfolders)
    if(path MATCHES "^app/capture/${sub}/")
      set(concern ${sub})
    endif()
  endforeach()
  set(${out} ${concern} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/app/capture/*.h" "${ROOT}/app/capture/*.cpp")
set(offenders "")
foreach(file IN LISTS files)
  capture_concern("${file}" from)
  file(STRINGS "${ROOT}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/capture/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
    capture_concern("${included}" to)
    if(NOT from STREQUAL to AND NOT to IN_LIST allowed_${from})
      list(APPEND offenders "${file} (${from}) includes ${included} (${to})")
    endif()
    if(NOT from STREQUAL to AND included MATCHES "/qt/" AND NOT (from STREQUAL "panel" AND to STREQUAL "core"))
      list(APPEND offenders "${file} (${from}) includes another folder's widget ${included}")
    endif()
  endforeach()
endforeach()

if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "app/capture folders included against their order:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files of app/capture include only the folders below them")
