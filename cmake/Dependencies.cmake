# Every library comes from the system; scripts/packages.txt names the Debian packages.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# The C++ build of Lua unwinds with exceptions. With the C build a script error would skip destructors.
pkg_check_modules(Lua REQUIRED IMPORTED_TARGET lua5.4-c++)
pkg_check_modules(SQLite REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(Event REQUIRED IMPORTED_TARGET libevent libevent_pthreads)
pkg_check_modules(Lzma REQUIRED IMPORTED_TARGET liblzma>=5.4)
# Packages are downloads, so they are read by a zip library made for hostile files, never by the engine's own reader.
pkg_check_modules(Zip REQUIRED IMPORTED_TARGET libzip)
# Pictures are downloads too: a JPEG is decoded by our own reader over the library, so that a damaged one keeps nothing.
pkg_check_modules(Jpeg REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(FreeType REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(Sdl REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(OpenGL REQUIRED IMPORTED_TARGET gl)

find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht REQUIRED)
find_library(IRRLICHT_LIBRARY Irrlicht REQUIRED)
# One engine header writes its constructors as `xmlChar<T>(...)`, which C++20 forbids. The engine's headers include
# each other from their own folder, so the build uses a copy of them all with that one spelling corrected.
set(engine_headers ${PROJECT_BINARY_DIR}/engine_headers)
file(COPY ${IRRLICHT_INCLUDE_DIR}/ DESTINATION ${engine_headers} PATTERN irrXML.h EXCLUDE)
file(READ ${IRRLICHT_INCLUDE_DIR}/irrXML.h xml_header)
string(REPLACE "xmlChar<T>(" "xmlChar(" xml_header "${xml_header}")
file(CONFIGURE OUTPUT ${engine_headers}/irrXML.h CONTENT "@xml_header@" @ONLY)
add_library(Irrlicht UNKNOWN IMPORTED)
set_target_properties(Irrlicht PROPERTIES IMPORTED_LOCATION ${IRRLICHT_LIBRARY}
                                          INTERFACE_INCLUDE_DIRECTORIES ${engine_headers})

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
