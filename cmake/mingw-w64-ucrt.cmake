# Cross toolchain: Debian's MinGW-w64 (win32 threads) for x86-64 Windows,
# linked against the Universal C Runtime instead of msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triple}-g++-win32)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-win32 CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-win32 CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The compiler's default specs link msvcrt; a copy that links ucrt instead.
set(ucrt_specs ${CMAKE_BINARY_DIR}/ucrt.specs)
if(NOT EXISTS ${ucrt_specs})
  execute_process(COMMAND ${triple}-gcc-win32 -dumpspecs OUTPUT_VARIABLE specs RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read the specs of ${triple}-gcc-win32")
  endif()
  string(REPLACE "-lmsvcrt" "-lucrt" specs "${specs}")
  file(WRITE ${ucrt_specs} "${specs}")
endif()
set(CMAKE_C_FLAGS_INIT "-specs=${ucrt_specs} -D_UCRT")
set(CMAKE_CXX_FLAGS_INIT "-specs=${ucrt_specs} -D_UCRT")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${ucrt_specs} -static")
