# Every library comes from the system; scripts/packages.txt names the Debian packages.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# The C++ build of Lua unwinds with exceptions. With the C build a script error would skip destructors.
pkg_check_modules(Lua REQUIRED IMPORTED_TARGET lua5.4-c++)
# The core counts who writes the keys of each table where Lua's own code sets a key that a table lacks
# (core/script/table_writes.cpp), and keeps the hints of tables' lengths in the host's questions, so Lua is linked from
# its archive, and the calls of those functions from Lua's other files pass through the core's on their way.
find_library(LUA_ARCHIVE NAMES liblua5.4-c++.a HINTS ${Lua_LIBRARY_DIRS} REQUIRED)
add_library(LuaArchive INTERFACE)
target_include_directories(LuaArchive INTERFACE ${Lua_INCLUDE_DIRS})
target_link_libraries(LuaArchive INTERFACE ${LUA_ARCHIVE} m dl)
foreach(setter _Z14luaH_finishsetP9lua_StateP5TablePK6TValueS5_PS3_ _Z8luaH_setP9lua_StateP5TablePK6TValuePS3_
               _Z11luaH_setintP9lua_StateP5TablexP6TValue _Z14luaG_traceexecP9lua_StatePKj)
  target_link_options(LuaArchive INTERFACE "LINKER:--wrap=${setter}")
endforeach()
# A host's question leaves the hint of each table whose length it finds, or whose keys it reads, as it was
# (core/script/table_length.cpp).
foreach(look _Z9luaH_getnP5Table _Z11luaH_getintP5Tablex _Z8luaH_getP5TablePK6TValue)
  target_link_options(LuaArchive INTERFACE "LINKER:--wrap=${look}")
endforeach()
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
