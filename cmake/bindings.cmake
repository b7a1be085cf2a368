# The binding layer: the shared families (bindings/common) and the units the
# generator writes from the Win32 metadata into the build tree.
set(GEN_DIR ${CMAKE_BINARY_DIR}/gen)
# How many units the generator writes (it is told): data units of about equal
# weight, and units of wrapper invokers, so that builds use every core.
set(gen_units 64)
set(gen_signature_units 8)
set(gen_outputs ${GEN_DIR}/shared.cpp ${GEN_DIR}/shared.S ${GEN_DIR}/registration.cpp
  ${GEN_DIR}/trampolines.cpp)
math(EXPR last "${gen_signature_units} - 1")
foreach(i RANGE ${last})
  list(APPEND gen_outputs ${GEN_DIR}/signatures${i}.cpp)
endforeach()
math(EXPR last "${gen_units} - 1")
foreach(i RANGE ${last})
  list(APPEND gen_outputs ${GEN_DIR}/unit${i}.cpp ${GEN_DIR}/unit${i}.S)
endforeach()

file(GLOB winmeta_files CONFIGURE_DEPENDS ${VANDREL_WINMETA_DIR}/*.json ${VANDREL_WINMETA_DIR}/*.tsv)
file(GLOB generator_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/generator/vandrel_gen/*.py)
if(NOT winmeta_files)
  message(FATAL_ERROR "no Win32 metadata in ${VANDREL_WINMETA_DIR}")
endif()
set(trampoline_catalogue ${CMAKE_SOURCE_DIR}/bindings/common/trampolines.txt)
set(registration_order ${CMAKE_SOURCE_DIR}/bindings/registration/order.txt)
add_custom_command(OUTPUT ${gen_outputs} ${GEN_DIR}/globals.tsv
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${CMAKE_SOURCE_DIR}/generator
    ${Python3_EXECUTABLE} -m vandrel_gen --winmeta ${VANDREL_WINMETA_DIR}
    --trampolines ${trampoline_catalogue} --order ${registration_order}
    --units ${gen_units} --signature-units ${gen_signature_units} --out ${GEN_DIR}
  DEPENDS ${winmeta_files} ${generator_files} ${trampoline_catalogue} ${registration_order}
  COMMENT "Generating the binding units from the Win32 metadata")

# The families are an object library of their own: they include nothing
# generated, so they compile while the generator runs.
add_library(vandrel_families OBJECT
  bindings/common/wrappers.cpp
  bindings/common/types.cpp
  bindings/common/accessors.cpp
  bindings/common/typedefs.cpp
  bindings/common/callbacks.cpp
  bindings/common/registrar.cpp)
target_include_directories(vandrel_families PUBLIC bindings/common bindings/registration host)
target_link_libraries(vandrel_families PUBLIC lua)
# The hot paths are optimised together with the Lua API they call.
set_source_files_properties(bindings/common/wrappers.cpp bindings/common/accessors.cpp
  bindings/common/types.cpp bindings/common/typedefs.cpp bindings/common/callbacks.cpp
  PROPERTIES COMPILE_OPTIONS "-flto")

# The generator runs from the start of a build, beside the families.
add_custom_target(vandrel_generated DEPENDS ${gen_outputs})
add_library(vandrel_bindings STATIC ${gen_outputs})
add_dependencies(vandrel_bindings vandrel_generated)
set_source_files_properties(${gen_outputs} PROPERTIES GENERATED TRUE)
target_include_directories(vandrel_bindings PUBLIC ${GEN_DIR})
target_link_libraries(vandrel_bindings PUBLIC vandrel_families)
foreach(target vandrel_families vandrel_bindings)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -Wall>)
endforeach()
set_source_files_properties(${GEN_DIR}/shared.cpp PROPERTIES COMPILE_OPTIONS "-O1")
set(signature_units ${gen_outputs})
list(FILTER signature_units INCLUDE REGEX "/signatures[0-9]+\\.cpp$")
set_source_files_properties(${signature_units} ${GEN_DIR}/trampolines.cpp PROPERTIES COMPILE_OPTIONS "-flto")
