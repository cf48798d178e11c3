# Language level, warnings, sanitizers, and the tools that make a build quicker where they are present.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(VANTOR_WARNINGS_AS_ERRORS "Fail the build on a compiler warning" OFF)
set(VANTOR_SANITIZERS "" CACHE STRING "Comma-separated sanitizers to build with")

# GCC 12 reports overlapping copies inside std::string's operator+ that cannot happen, hence -Wno-restrict.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -Wno-restrict)
if(VANTOR_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()

if(VANTOR_SANITIZERS)
  # Instrumented code misleads the analysis behind -Wmaybe-uninitialized; the release build still runs it.
  add_compile_options(-fsanitize=${VANTOR_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -Wno-maybe-uninitialized)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=${VANTOR_SANITIZERS})
endif()

find_program(CCACHE ccache)
if(CCACHE)
  # Without these settings ccache passes over every file that uses a precompiled header.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
                                  ${CCACHE})
endif()

find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()
