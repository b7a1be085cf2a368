# The binding layer: the shared families (bindings/common) and the units the
# generator writes from the Win32 metadata into the build tree.
set(GEN_DIR ${CMAKE_BINARY_DIR}/gen)
set(gen_units 64)  # as the generator's UNITS
set(gen_outputs ${GEN_DIR}/shared.cpp ${GEN_DIR}/shared.S ${GEN_DIR}/registration.cpp)
foreach(i RANGE 7)  # as the generator's SIGNATURE_UNITS
  list(APPEND gen_outputs ${GEN_DIR}/signatures${i}.cpp)
endforeach()
math(EXPR last "${gen_units} - 1")
foreach(i RANGE ${last})
  string(LENGTH "${i}" len)
  if(len EQUAL 1)
    set(i "0${i}")
  endif()
  list(APPEND gen_outputs ${GEN_DIR}/unit${i}.cpp ${GEN_DIR}/unit${i}.S)
endforeach()

file(GLOB winmeta_files CONFIGURE_DEPENDS ${VANDREL_WINMETA_DIR}/*.json ${VANDREL_WINMETA_DIR}/*.tsv)
file(GLOB generator_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/generator/vandrel_gen/*.py)
if(NOT winmeta_files)
  message(FATAL_ERROR "no Win32 metadata in ${VANDREL_WINMETA_DIR}")
endif()
set(trampolines_def ${CMAKE_SOURCE_DIR}/bindings/common/trampolines.def)
set(registration_order ${CMAKE_SOURCE_DIR}/bindings/registration/order.txt)
add_custom_command(OUTPUT ${gen_outputs} ${GEN_DIR}/globals.tsv ${GEN_DIR}/model.jsonl
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${CMAKE_SOURCE_DIR}/generator
    ${Python3_EXECUTABLE} -m vandrel_gen --winmeta ${VANDREL_WINMETA_DIR}
    --trampolines ${trampolines_def} --order ${registration_order} --out ${GEN_DIR} --dump ${GEN_DIR}/model.jsonl
  DEPENDS ${winmeta_files} ${generator_files} ${trampolines_def} ${registration_order}
  COMMENT "Generating the binding units from the Win32 metadata")

add_library(vandrel_bindings STATIC
  bindings/common/wrappers.cpp
  bindings/common/types.cpp
  bindings/common/accessors.cpp
  bindings/common/typedefs.cpp
  bindings/common/callbacks.cpp
  bindings/common/registrar.cpp
  ${gen_outputs})
set_source_files_properties(${gen_outputs} PROPERTIES GENERATED TRUE)
target_include_directories(vandrel_bindings PUBLIC bindings/common ${GEN_DIR} host)
target_link_libraries(vandrel_bindings PUBLIC lua)
target_compile_options(vandrel_bindings PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -Wall>)
set_source_files_properties(${GEN_DIR}/shared.cpp PROPERTIES COMPILE_OPTIONS "-O1")
# The hot paths are optimised together with the Lua API they call.
set_source_files_properties(bindings/common/wrappers.cpp bindings/common/accessors.cpp
  bindings/common/types.cpp bindings/common/typedefs.cpp bindings/common/callbacks.cpp
  ${GEN_DIR}/signatures0.cpp ${GEN_DIR}/signatures1.cpp ${GEN_DIR}/signatures2.cpp
  ${GEN_DIR}/signatures3.cpp ${GEN_DIR}/signatures4.cpp ${GEN_DIR}/signatures5.cpp
  ${GEN_DIR}/signatures6.cpp ${GEN_DIR}/signatures7.cpp
  PROPERTIES COMPILE_OPTIONS "-flto")
