# Feature folders do not include each other's headers: a feature reaches another
# feature's screen through the screen registry that app/ fills, and what two
# features share lives in ui/ or core/. A feature's library links no other
# feature, so a stray include would otherwise show only as a link error, or not
# at all for a header-only piece.
#
# The check runs when the build is configured, and again at build time whenever
# a file of a feature folder changed (the px_feature_includes target, which every
# feature library depends on). It stops with the file and line of each include of
# another feature's header.
#
# Script mode: cmake -DPX_SOURCE_DIR=<root> [-DPX_STAMP=<file>] -P PXFeatureIncludes.cmake

set(PX_FEATURE_FOLDERS account movecar travel vehicles identity reports)

# The sources (.h and .cpp) of every feature folder below `root`, in `out`.
function(px_feature_sources root out)
  set(patterns "")
  foreach(folder IN LISTS PX_FEATURE_FOLDERS)
    list(APPEND patterns ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
  endforeach()
  file(GLOB_RECURSE files ${patterns})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(px_check_feature_includes root)
  set(found "")
  foreach(folder IN LISTS PX_FEATURE_FOLDERS)
    set(others ${PX_FEATURE_FOLDERS})
    list(REMOVE_ITEM others ${folder})
    list(JOIN others "|" alternatives)
    file(GLOB_RECURSE files ${root}/${folder}/*.h ${root}/${folder}/*.cpp)
    foreach(file IN LISTS files)
      file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${alternatives})/")
      file(RELATIVE_PATH path ${root} ${file})
      foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        string(APPEND found "\n  ${path}: ${line}")
      endforeach()
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "A feature folder includes a header of another feature folder "
                        "(move the shared piece to ui/ or core/):${found}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  px_check_feature_includes(${PX_SOURCE_DIR})
  if(PX_STAMP)
    file(TOUCH ${PX_STAMP})
  endif()
else()
  px_check_feature_includes(${CMAKE_SOURCE_DIR})
  px_feature_sources(${CMAKE_SOURCE_DIR} px_feature_files)
  set(px_feature_stamp ${CMAKE_BINARY_DIR}/px_feature_includes.stamp)
  add_custom_command(
    OUTPUT ${px_feature_stamp}
    COMMAND ${CMAKE_COMMAND} -DPX_SOURCE_DIR=${CMAKE_SOURCE_DIR} -DPX_STAMP=${px_feature_stamp}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${px_feature_files} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking that feature folders include no other feature's headers"
    VERBATIM)
  add_custom_target(px_feature_includes DEPENDS ${px_feature_stamp})
endif()
