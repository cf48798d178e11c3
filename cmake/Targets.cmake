# How a folder becomes a library.

set(VANTOR_STANDARD_HEADERS
    <algorithm> <array> <chrono> <cstdint> <filesystem> <functional> <list> <map> <memory> <mutex> <optional> <random>
    <set> <span> <string> <string_view> <thread> <unordered_map> <unordered_set> <variant> <vector>)

# Precompiles the standard headers, and any others given, for a target: most of a file's compile time is theirs.
function(vantor_precompile target)
  target_precompile_headers(${target} PRIVATE ${VANTOR_STANDARD_HEADERS} ${ARGN})
  target_compile_options(${target} PRIVATE -fpch-preprocess)
endfunction()

# Sets `result` to the sources below the given folders. A main.cpp is a program of its own and is left out.
function(vantor_sources result)
  list(TRANSFORM ARGN APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(${result} ${sources} PARENT_SCOPE)
endfunction()

# vantor_library(<name> FOLDER <folder> [LINK <library>...])
function(vantor_library name)
  cmake_parse_arguments(ARG "" FOLDER LINK ${ARGN})
  vantor_sources(sources ${ARG_FOLDER})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINK} Threads::Threads)
  # A library need not wait for the libraries that it links to be archived.
  set_target_properties(${name} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
  if(name MATCHES "^vantor_(client|shell|engine_ext)$")
    vantor_precompile(${name} <irrlicht.h>)
  elseif(name MATCHES "^vantor_(core|host)$")
    vantor_precompile(${name})
  endif()
endfunction()
