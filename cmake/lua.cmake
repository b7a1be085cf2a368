# Lua 5.5 from the fetched source tree: the library for the target, a bare
# interpreter for comparisons, and a native luac for the boot chunk.
set(lua_core lapi lcode lctype ldebug ldo ldump lfunc lgc llex lmem lobject
  lopcodes lparser lstate lstring ltable ltm lundump lvm lzio)
set(lua_libs lauxlib lbaselib lcorolib ldblib liolib lmathlib loadlib loslib
  lstrlib ltablib lutf8lib linit)
set(lua_sources)
foreach(name IN LISTS lua_core lua_libs)
  list(APPEND lua_sources ${LUA_SOURCE_DIR}/src/${name}.c)
endforeach()

# The Lua release that the start-up hints' copies of Lua's private rules
# (host/prefetch.cpp) were verified with. On any other the hints check
# themselves as the state is made, and switch off where Lua differs; the
# host_hints test says which.
set(VANDREL_HINTS_LUA_RELEASE 5.5.1)
file(STRINGS ${LUA_SOURCE_DIR}/src/lua.h lua_version_lines REGEX "^#define LUA_VERSION_(MAJOR|MINOR|RELEASE)_N")
foreach(part MAJOR MINOR RELEASE)
  string(REGEX REPLACE ".*LUA_VERSION_${part}_N[ \t]+([0-9]+).*" "\\1" lua_${part} "${lua_version_lines}")
endforeach()
set(LUA_RELEASE ${lua_MAJOR}.${lua_MINOR}.${lua_RELEASE})
if(NOT LUA_RELEASE STREQUAL VANDREL_HINTS_LUA_RELEASE)
  message(NOTICE "vandrel: Lua ${LUA_RELEASE}, not ${VANDREL_HINTS_LUA_RELEASE}, which the start-up hints were verified with: they switch off if its string hash or key placement differs (test host_hints)")
endif()
string(REPLACE "." ";" hints_release "${VANDREL_HINTS_LUA_RELEASE}")
list(GET hints_release 0 hints_major)
list(GET hints_release 1 hints_minor)
list(GET hints_release 2 hints_patch)
math(EXPR VANDREL_HINTS_LUA_RELEASE_NUM "${hints_major} * 10000 + ${hints_minor} * 100 + ${hints_patch}")

add_library(lua STATIC ${lua_sources})
target_include_directories(lua PUBLIC ${LUA_SOURCE_DIR}/src)
target_compile_options(lua PRIVATE -O2 -w -flto)
# The host interns some 300,000 strings before a script runs: a string table
# of that size from the start saves rehashing it over and over.
target_compile_definitions(lua PRIVATE MINSTRTABSIZE=524288)
target_link_options(lua INTERFACE -flto=auto -O2)

# The bare interpreter that start-up is measured against: Lua as it comes,
# without the host's settings.
add_library(lua_stock STATIC EXCLUDE_FROM_ALL ${lua_sources})
target_include_directories(lua_stock PUBLIC ${LUA_SOURCE_DIR}/src)
target_compile_options(lua_stock PRIVATE -O2 -w -flto)
target_link_options(lua_stock INTERFACE -flto=auto -O2)
add_executable(lua_bare EXCLUDE_FROM_ALL ${LUA_SOURCE_DIR}/src/lua.c)
target_link_libraries(lua_bare PRIVATE lua_stock)

find_program(HOST_CC NAMES cc gcc REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(LUAC_NATIVE ${CMAKE_BINARY_DIR}/host-tools/luac)
# It compiles one small chunk: the core and lauxlib, unoptimised, build fastest.
set(luac_sources ${LUA_SOURCE_DIR}/src/luac.c ${LUA_SOURCE_DIR}/src/lauxlib.c)
foreach(name IN LISTS lua_core)
  list(APPEND luac_sources ${LUA_SOURCE_DIR}/src/${name}.c)
endforeach()
add_custom_command(OUTPUT ${LUAC_NATIVE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host-tools
  COMMAND ${HOST_CC} -O0 -std=gnu99 -DLUA_USE_POSIX -w -o ${LUAC_NATIVE} ${luac_sources} -lm
  DEPENDS ${luac_sources}
  COMMENT "Building the native luac")
